#pragma once
// Counts the calls Qt makes into fontconfig's matching and listing functions. Linking
// FontconfigCalls.cpp into an executable that exports its symbols (ENABLE_EXPORTS) puts its
// definitions of these functions ahead of fontconfig's own; each counts the call and forwards it to
// the real function. Tests and benchmarks use it to show that drawing a text again never asks
// fontconfig for a font.
namespace qztest {

struct FontconfigCalls {
    int match = 0;          // FcFontMatch
    int sort = 0;           // FcFontSort
    int list = 0;           // FcFontList
    int renderPrepare = 0;  // FcFontRenderPrepare
    int substitute = 0;     // FcConfigSubstitute
    int Total() const { return match + sort + list + renderPrepare + substitute; }
};

// The calls counted since the process started.
FontconfigCalls CountedFontconfigCalls();
// Whether the counting definitions are the ones the font code calls (false: the executable does not
// export them, and every count stays 0).
bool FontconfigCallsAreCounted();

}  // namespace qztest
