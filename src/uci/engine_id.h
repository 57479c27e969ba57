// The engine's name, version and author: the uci replies, the command line's
// --version and the installed package all give these.
#pragma once

inline constexpr char ENGINE_NAME[] = "VORN";
inline constexpr char ENGINE_VERSION[] = "0.3a";
inline constexpr char ENGINE_AUTHOR[] = "Ardelmo";
