// The few lines the library writes on the process's standard output: the
// port found by a search or a probe, and the frame parser's two messages.
#pragma once

// Formats as printf does and writes the text through the platform, which
// never lets a closed standard output end the host. A line that cannot be
// formatted is dropped. Never throws.
[[gnu::format(printf, 1, 2)]] void EscreveSaidaPadrao(const char* formato, ...);
