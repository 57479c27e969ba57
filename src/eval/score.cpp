/*
 * Defines the state leaves are scored from; piece counts must be stored before evaluating.
 */
#include "eval/score.h"

std::int16_t g_search_depth = 7;
int g_white_pieces = 0;
int g_black_pieces = 0;
