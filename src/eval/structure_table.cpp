/*
 * Defines the structure memo's pointer, null until storage exists; structure_entry indexes it
 * directly.
 */
#include "eval/structure_table.h"

StructureEntry* g_structure_table = nullptr;
