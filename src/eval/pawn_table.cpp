/*
 * Defines the pawn memo's pointer, which must be set before pawn_entry indexes it.
 */
#include "eval/pawn_table.h"

PawnEntry* g_pawn_table = nullptr;
