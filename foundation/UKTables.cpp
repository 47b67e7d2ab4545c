/*
 * Holds the program's fixed choice lists (video sizes, frame rates, qualities, key names, speech
 * languages and voices) and the functions that look them up or translate key codes. Languages and
 * voices are separate tables joined by the language code, and a row number passed in is replaced
 * by a default if the table does not contain it. Hotkeys use one virtual-key numbering:
 * QtKeyToVirtualKey and HotkeyModifiersOfQt bring a key press into it, IsHotkeyKeyAllowed filters
 * it, HotkeyToText shows it, and VirtualKeyToKeySym with HotkeyModifiersToX11 carry it over to
 * X11.
 */
#include "foundation/UKTables.h"

#include <X11/keysym.h>

using L = QLatin1String;

// The two numbers in a table's type are the numbers of its first and last row, so this one counts
// from 1 and row 4 is 1280 by 720. They have to match the list: a ninth preset needs a 9 here, and
// a row put in the middle renumbers those after it. The last preset is upright, with the smaller
// number first.
const TKRowTable<TKVideoSizePreset, 1, 8> VideoSizePresets({{
    {L("240p"), 426, 240},
    {L("360p"), 640, 360},
    {L("DVD"), 854, 480},
    {L("HD"), 1280, 720},
    {L("Full HD"), 1920, 1080},
    {L("QHD"), 2560, 1440},
    {L("4K UHD"), 3840, 2160},
    {L("TikTok / IGTV"), 1080, 1920},
}});

// Ascending, and counted from 1 like the sizes: row 6 is 25. A row number is not a rate, so the
// value has to be looked up.
const TKRowTable<int, 1, 10> FrameRates(std::array{1, 5, 10, 20, 24, 25, 30, 48, 50, 60});
// A list with its own numbering: row 6 is 15 here but 25 in FrameRates, so a row number from one
// list must not be used in the other. The highest rate is 30 instead of 60.
const TKRowTable<int, 1, 9> GifFrameRates(std::array{1, 2, 4, 5, 10, 15, 20, 25, 30});
// Steps of ten, so row n holds 40 + 10 * n: row 1 is 50 and row 6 is 100.
const TKRowTable<int, 1, 6> CaptureQualities(std::array{50, 60, 70, 80, 90, 100});

// Covers the hotkey keys other than the main digits and letters, which IsDigitOrLetter handles.
// The codes are written partly in hex and partly in decimal but form one numbering: F1 is 0x70, or
// 112, right after DIVIDE at 111. No code occurs twice, so the first match in FindKeyName is the
// only one. A key added here also needs a place in QtKeyToVirtualKey and VirtualKeyToKeySym;
// without the latter it would be accepted and shown but have no X11 keysym.
const TKRowTable<TKKeyName, 1, 55> KeyNames({{
    {0x70, L("F1"), 1.5f, false},      {0x71, L("F2"), 1.5f, false},    {0x72, L("F3"), 1.5f, false},
    {0x73, L("F4"), 1.5f, false},      {0x74, L("F5"), 1.5f, false},    {0x75, L("F6"), 1.5f, false},
    {0x76, L("F7"), 1.5f, false},      {0x77, L("F8"), 1.5f, false},    {0x78, L("F9"), 1.5f, false},
    {0x79, L("F10"), 1.5f, false},     {0x7A, L("F11"), 1.5f, false},   {0x7B, L("F12"), 1.5f, false},
    {0x7C, L("F13"), 1.5f, false},     {0x7D, L("F14"), 1.5f, false},   {0x7E, L("F15"), 1.5f, false},
    {0x7F, L("F16"), 1.5f, false},     {0x80, L("F17"), 1.5f, false},   {0x81, L("F18"), 1.5f, false},
    {0x82, L("F19"), 1.5f, false},     {0x83, L("F20"), 1.5f, false},   {0x84, L("F21"), 1.5f, false},
    {0x85, L("F22"), 1.5f, false},     {0x86, L("F23"), 1.5f, false},   {0x87, L("F24"), 1.5f, false},
    {13, L("RETURN"), 2.0f, true},     {32, L("SPACE"), 2.0f, true},    {33, L("Page Up"), 2.0f, true},
    {34, L("Page Down"), 2.0f, true},  {35, L("End"), 2.0f, true},      {36, L("Home"), 2.0f, true},
    {37, L("LEFT"), 2.0f, true},       {38, L("UP"), 2.0f, true},       {39, L("RIGHT"), 2.0f, true},
    {40, L("DOWN"), 2.0f, true},       {41, L("SELECT"), 2.0f, true},   {44, L("PRINT SCREEN"), 2.0f, true},
    {45, L("Insert"), 2.0f, true},     {46, L("Delete"), 2.0f, true},   {96, L("0"), 1.0f, false},
    {97, L("1"), 1.0f, false},         {98, L("2"), 1.0f, false},       {99, L("3"), 1.0f, false},
    {100, L("4"), 1.0f, false},        {101, L("5"), 1.0f, false},      {102, L("6"), 1.0f, false},
    {103, L("7"), 1.0f, false},        {104, L("8"), 1.0f, false},      {105, L("9"), 1.0f, false},
    {106, L("MULTIPLY"), 2.0f, true},  {107, L("ADD"), 2.0f, true},     {108, L("SEPARATOR"), 2.0f, true},
    {109, L("SUBSTRACT"), 2.0f, true}, {110, L("DECIMAL"), 2.0f, true}, {111, L("DIVIDE"), 2.0f, true},
    {19, L("PAUSE"), 2.0f, true},
}});

// Counted from 0, unlike the other tables here, so 0 is a real language and cannot stand for no
// choice. The order differs from that of the voices: Chinese (Hong Kong) is index 5 here, but its
// voices are the last four rows of GoogleVoices. Only the code joins the two tables, so it has to
// be spelled the same in both.
const TKRowTable<TKGoogleLanguage, 0, 48> GoogleLanguages({{
    {L("af-ZA"), L("Afrikaans (South Africa)")},  // 0
    {L("ar-XA"), L("Arabic")},                    // 1
    {L("bg-BG"), L("Bulgarian (Bulgaria)")},      // 2
    {L("bn-IN"), L("Bengali (India)")},           // 3
    {L("ca-ES"), L("Catalan (Spain)")},           // 4
    {L("yue-HK"), L("Chinese (Hong Kong)")},      // 5
    {L("cs-CZ"), L("Czech")},                     // 6
    {L("da-DK"), L("Danish (Denmark)")},          // 7
    {L("nl-NL"), L("Dutch (Netherlands)")},       // 8
    {L("en-AU"), L("English (Australia)")},       // 9
    {L("en-IN"), L("English (India)")},           // 10
    {L("en-GB"), L("English (UK)")},              // 11
    {L("en-US"), L("English (US)")},              // 12
    {L("fil-PH"), L("Filipino (Philippines)")},   // 13
    {L("fi-FI"), L("Finnish")},                   // 14
    {L("fr-CA"), L("French (Canada)")},           // 15
    {L("fr-FR"), L("French (France)")},           // 16
    {L("de-DE"), L("German (Germany)")},          // 17
    {L("el-GR"), L("Greek")},                     // 18
    {L("gu-IN"), L("Gujarati (India)")},          // 19
    {L("hi-IN"), L("Hindi (India)")},             // 20
    {L("hu-HU"), L("Hungarian")},                 // 21
    {L("is-IS"), L("Icelandic (Iceland)")},       // 22
    {L("id-ID"), L("Indonesian (Indonesia)")},    // 23
    {L("it-IT"), L("Italian (Italy)")},           // 24
    {L("ja-JP"), L("Japanese (Japan)")},          // 25
    {L("kn-IN"), L("Kannada (India)")},           // 26
    {L("ko-KR"), L("Korean (South Korea)")},      // 27
    {L("lv-LV"), L("Latvian (Latvia)")},          // 28
    {L("ml-IN"), L("Malayalam (India)")},         // 29
    {L("cmn-CN"), L("Mandarin Chinese CN")},      // 30
    {L("cmn-TW"), L("Mandarin Chinese TW")},      // 31
    {L("nb-NO"), L("Norwegian (Norway)")},        // 32
    {L("pl-PL"), L("Polish (Poland)")},           // 33
    {L("pt-BR"), L("Portuguese (Brazil)")},       // 34
    {L("pt-PT"), L("Portuguese (Portugal)")},     // 35
    {L("ro-RO"), L("Romanian (Romania)")},        // 36
    {L("ru-RU"), L("Russian (Russia)")},          // 37
    {L("sr-RS"), L("Serbian (Cyrillic)")},        // 38
    {L("sk-SK"), L("Slovak (Slovakia)")},         // 39
    {L("es-ES"), L("Spanish (Spain)")},           // 40
    {L("es-US"), L("Spanish (US)")},              // 41
    {L("sv-SE"), L("Swedish (Sweden)")},          // 42
    {L("ta-IN"), L("Tamil (India)")},             // 43
    {L("te-IN"), L("Telugu (India)")},            // 44
    {L("th-TH"), L("Thai (Thailand)")},           // 45
    {L("tr-TR"), L("Turkish (Turkey)")},          // 46
    {L("uk-UA"), L("Ukrainian (Ukraine)")},       // 47
    {L("vi-VN"), L("Vietnamese (Vietnam)")},      // 48
}});

// Rows grouped by language code; some names are written with a lower-case code and keep it.
const TKRowTable<TKGoogleVoice, 1, 285> GoogleVoices({{
    {L("af-ZA"), L("af-ZA-Standard-A"), L("FEMALE")},    // 1
    {L("ar-XA"), L("ar-XA-Standard-A"), L("FEMALE")},    // 2
    {L("ar-XA"), L("ar-XA-Standard-B"), L("MALE")},      // 3
    {L("ar-XA"), L("ar-XA-Standard-C"), L("MALE")},      // 4
    {L("ar-XA"), L("ar-XA-Standard-D"), L("FEMALE")},    // 5
    {L("ar-XA"), L("ar-XA-Wavenet-A"), L("FEMALE")},     // 6
    {L("ar-XA"), L("ar-XA-Wavenet-B"), L("MALE")},       // 7
    {L("ar-XA"), L("ar-XA-Wavenet-C"), L("MALE")},       // 8
    {L("ar-XA"), L("ar-XA-Wavenet-D"), L("FEMALE")},     // 9
    {L("bg-BG"), L("bg-bg-Standard-A"), L("FEMALE")},    // 10
    {L("bn-IN"), L("bn-IN-Standard-A"), L("FEMALE")},    // 11
    {L("bn-IN"), L("bn-IN-Standard-B"), L("MALE")},      // 12
    {L("bn-IN"), L("bn-IN-Wavenet-A"), L("FEMALE")},     // 13
    {L("bn-IN"), L("bn-IN-Wavenet-B"), L("MALE")},       // 14
    {L("ca-ES"), L("ca-es-Standard-A"), L("FEMALE")},    // 15
    {L("cmn-CN"), L("cmn-CN-Standard-A"), L("FEMALE")},  // 16
    {L("cmn-CN"), L("cmn-CN-Standard-B"), L("MALE")},    // 17
    {L("cmn-CN"), L("cmn-CN-Standard-C"), L("MALE")},    // 18
    {L("cmn-CN"), L("cmn-CN-Standard-D"), L("FEMALE")},  // 19
    {L("cmn-CN"), L("cmn-CN-Wavenet-A"), L("FEMALE")},   // 20
    {L("cmn-CN"), L("cmn-CN-Wavenet-B"), L("MALE")},     // 21
    {L("cmn-CN"), L("cmn-CN-Wavenet-C"), L("MALE")},     // 22
    {L("cmn-CN"), L("cmn-CN-Wavenet-D"), L("FEMALE")},   // 23
    {L("cmn-TW"), L("cmn-TW-Standard-A"), L("FEMALE")},  // 24
    {L("cmn-TW"), L("cmn-TW-Standard-B"), L("MALE")},    // 25
    {L("cmn-TW"), L("cmn-TW-Standard-C"), L("MALE")},    // 26
    {L("cmn-TW"), L("cmn-TW-Wavenet-A"), L("FEMALE")},   // 27
    {L("cmn-TW"), L("cmn-TW-Wavenet-B"), L("MALE")},     // 28
    {L("cmn-TW"), L("cmn-TW-Wavenet-C"), L("MALE")},     // 29
    {L("cs-CZ"), L("cs-CZ-Standard-A"), L("FEMALE")},    // 30
    {L("cs-CZ"), L("cs-CZ-Wavenet-A"), L("FEMALE")},     // 31
    {L("da-DK"), L("da-DK-Standard-A"), L("FEMALE")},    // 32
    {L("da-DK"), L("da-DK-Standard-C"), L("MALE")},      // 33
    {L("da-DK"), L("da-DK-Standard-D"), L("FEMALE")},    // 34
    {L("da-DK"), L("da-DK-Standard-E"), L("FEMALE")},    // 35
    {L("da-DK"), L("da-DK-Wavenet-A"), L("FEMALE")},     // 36
    {L("da-DK"), L("da-DK-Wavenet-C"), L("MALE")},       // 37
    {L("da-DK"), L("da-DK-Wavenet-D"), L("FEMALE")},     // 38
    {L("da-DK"), L("da-DK-Wavenet-E"), L("FEMALE")},     // 39
    {L("de-DE"), L("de-DE-Standard-A"), L("FEMALE")},    // 40
    {L("de-DE"), L("de-DE-Standard-B"), L("MALE")},      // 41
    {L("de-DE"), L("de-DE-Standard-C"), L("FEMALE")},    // 42
    {L("de-DE"), L("de-DE-Standard-D"), L("MALE")},      // 43
    {L("de-DE"), L("de-DE-Standard-E"), L("MALE")},      // 44
    {L("de-DE"), L("de-DE-Standard-F"), L("FEMALE")},    // 45
    {L("de-DE"), L("de-DE-Wavenet-A"), L("FEMALE")},     // 46
    {L("de-DE"), L("de-DE-Wavenet-B"), L("MALE")},       // 47
    {L("de-DE"), L("de-DE-Wavenet-C"), L("FEMALE")},     // 48
    {L("de-DE"), L("de-DE-Wavenet-D"), L("MALE")},       // 49
    {L("de-DE"), L("de-DE-Wavenet-E"), L("MALE")},       // 50
    {L("de-DE"), L("de-DE-Wavenet-F"), L("FEMALE")},     // 51
    {L("el-GR"), L("el-GR-Standard-A"), L("FEMALE")},    // 52
    {L("el-GR"), L("el-GR-Wavenet-A"), L("FEMALE")},     // 53
    {L("en-AU"), L("en-AU-Standard-A"), L("FEMALE")},    // 54
    {L("en-AU"), L("en-AU-Standard-B"), L("MALE")},      // 55
    {L("en-AU"), L("en-AU-Standard-C"), L("FEMALE")},    // 56
    {L("en-AU"), L("en-AU-Standard-D"), L("MALE")},      // 57
    {L("en-AU"), L("en-AU-Wavenet-A"), L("FEMALE")},     // 58
    {L("en-AU"), L("en-AU-Wavenet-B"), L("MALE")},       // 59
    {L("en-AU"), L("en-AU-Wavenet-C"), L("FEMALE")},     // 60
    {L("en-AU"), L("en-AU-Wavenet-D"), L("MALE")},       // 61
    {L("en-GB"), L("en-GB-Standard-A"), L("FEMALE")},    // 62
    {L("en-GB"), L("en-GB-Standard-B"), L("MALE")},      // 63
    {L("en-GB"), L("en-GB-Standard-C"), L("FEMALE")},    // 64
    {L("en-GB"), L("en-GB-Standard-D"), L("MALE")},      // 65
    {L("en-GB"), L("en-GB-Standard-F"), L("FEMALE")},    // 66
    {L("en-GB"), L("en-GB-Wavenet-A"), L("FEMALE")},     // 67
    {L("en-GB"), L("en-GB-Wavenet-B"), L("MALE")},       // 68
    {L("en-GB"), L("en-GB-Wavenet-C"), L("FEMALE")},     // 69
    {L("en-GB"), L("en-GB-Wavenet-D"), L("MALE")},       // 70
    {L("en-GB"), L("en-GB-Wavenet-F"), L("FEMALE")},     // 71
    {L("en-IN"), L("en-IN-Standard-A"), L("FEMALE")},    // 72
    {L("en-IN"), L("en-IN-Standard-B"), L("MALE")},      // 73
    {L("en-IN"), L("en-IN-Standard-C"), L("MALE")},      // 74
    {L("en-IN"), L("en-IN-Standard-D"), L("FEMALE")},    // 75
    {L("en-IN"), L("en-IN-Wavenet-A"), L("FEMALE")},     // 76
    {L("en-IN"), L("en-IN-Wavenet-B"), L("MALE")},       // 77
    {L("en-IN"), L("en-IN-Wavenet-C"), L("MALE")},       // 78
    {L("en-IN"), L("en-IN-Wavenet-D"), L("FEMALE")},     // 79
    {L("en-US"), L("en-US-Standard-A"), L("MALE")},      // 80
    {L("en-US"), L("en-US-Standard-B"), L("MALE")},      // 81
    {L("en-US"), L("en-US-Standard-C"), L("FEMALE")},    // 82
    {L("en-US"), L("en-US-Standard-D"), L("MALE")},      // 83
    {L("en-US"), L("en-US-Standard-E"), L("FEMALE")},    // 84
    {L("en-US"), L("en-US-Standard-F"), L("FEMALE")},    // 85
    {L("en-US"), L("en-US-Standard-G"), L("FEMALE")},    // 86
    {L("en-US"), L("en-US-Standard-H"), L("FEMALE")},    // 87
    {L("en-US"), L("en-US-Standard-I"), L("MALE")},      // 88
    {L("en-US"), L("en-US-Standard-J"), L("MALE")},      // 89
    {L("en-US"), L("en-US-Wavenet-A"), L("MALE")},       // 90
    {L("en-US"), L("en-US-Wavenet-B"), L("MALE")},       // 91
    {L("en-US"), L("en-US-Wavenet-C"), L("FEMALE")},     // 92
    {L("en-US"), L("en-US-Wavenet-D"), L("MALE")},       // 93
    {L("en-US"), L("en-US-Wavenet-E"), L("FEMALE")},     // 94
    {L("en-US"), L("en-US-Wavenet-F"), L("FEMALE")},     // 95
    {L("en-US"), L("en-US-Wavenet-G"), L("FEMALE")},     // 96
    {L("en-US"), L("en-US-Wavenet-H"), L("FEMALE")},     // 97
    {L("en-US"), L("en-US-Wavenet-I"), L("MALE")},       // 98
    {L("en-US"), L("en-US-Wavenet-J"), L("MALE")},       // 99
    {L("es-ES"), L("es-ES-Standard-A"), L("FEMALE")},    // 100
    {L("es-ES"), L("es-ES-Standard-B"), L("MALE")},      // 101
    {L("es-ES"), L("es-ES-Standard-C"), L("FEMALE")},    // 102
    {L("es-ES"), L("es-ES-Standard-D"), L("FEMALE")},    // 103
    {L("es-ES"), L("es-ES-Wavenet-B"), L("MALE")},       // 104
    {L("es-ES"), L("es-ES-Wavenet-C"), L("FEMALE")},     // 105
    {L("es-ES"), L("es-ES-Wavenet-D"), L("FEMALE")},     // 106
    {L("es-US"), L("es-US-Standard-A"), L("FEMALE")},    // 107
    {L("es-US"), L("es-US-Standard-B"), L("MALE")},      // 108
    {L("es-US"), L("es-US-Standard-C"), L("MALE")},      // 109
    {L("es-US"), L("es-US-Wavenet-A"), L("FEMALE")},     // 110
    {L("es-US"), L("es-US-Wavenet-B"), L("MALE")},       // 111
    {L("es-US"), L("es-US-Wavenet-C"), L("MALE")},       // 112
    {L("fi-FI"), L("fi-FI-Standard-A"), L("FEMALE")},    // 113
    {L("fi-FI"), L("fi-FI-Wavenet-A"), L("FEMALE")},     // 114
    {L("fil-PH"), L("fil-PH-Standard-A"), L("FEMALE")},  // 115
    {L("fil-PH"), L("fil-PH-Standard-B"), L("FEMALE")},  // 116
    {L("fil-PH"), L("fil-PH-Standard-C"), L("MALE")},    // 117
    {L("fil-PH"), L("fil-PH-Standard-D"), L("MALE")},    // 118
    {L("fil-PH"), L("fil-PH-Wavenet-A"), L("FEMALE")},   // 119
    {L("fil-PH"), L("fil-PH-Wavenet-B"), L("FEMALE")},   // 120
    {L("fil-PH"), L("fil-PH-Wavenet-C"), L("MALE")},     // 121
    {L("fil-PH"), L("fil-PH-Wavenet-D"), L("MALE")},     // 122
    {L("fr-CA"), L("fr-CA-Standard-A"), L("FEMALE")},    // 123
    {L("fr-CA"), L("fr-CA-Standard-B"), L("MALE")},      // 124
    {L("fr-CA"), L("fr-CA-Standard-C"), L("FEMALE")},    // 125
    {L("fr-CA"), L("fr-CA-Standard-D"), L("MALE")},      // 126
    {L("fr-CA"), L("fr-CA-Wavenet-A"), L("FEMALE")},     // 127
    {L("fr-CA"), L("fr-CA-Wavenet-B"), L("MALE")},       // 128
    {L("fr-CA"), L("fr-CA-Wavenet-C"), L("FEMALE")},     // 129
    {L("fr-CA"), L("fr-CA-Wavenet-D"), L("MALE")},       // 130
    {L("fr-FR"), L("fr-FR-Standard-A"), L("FEMALE")},    // 131
    {L("fr-FR"), L("fr-FR-Standard-B"), L("MALE")},      // 132
    {L("fr-FR"), L("fr-FR-Standard-C"), L("FEMALE")},    // 133
    {L("fr-FR"), L("fr-FR-Standard-D"), L("MALE")},      // 134
    {L("fr-FR"), L("fr-FR-Standard-E"), L("FEMALE")},    // 135
    {L("fr-FR"), L("fr-FR-Wavenet-A"), L("FEMALE")},     // 136
    {L("fr-FR"), L("fr-FR-Wavenet-B"), L("MALE")},       // 137
    {L("fr-FR"), L("fr-FR-Wavenet-C"), L("FEMALE")},     // 138
    {L("fr-FR"), L("fr-FR-Wavenet-D"), L("MALE")},       // 139
    {L("fr-FR"), L("fr-FR-Wavenet-E"), L("FEMALE")},     // 140
    {L("gu-IN"), L("gu-IN-Standard-A"), L("FEMALE")},    // 141
    {L("gu-IN"), L("gu-IN-Standard-B"), L("MALE")},      // 142
    {L("gu-IN"), L("gu-IN-Wavenet-A"), L("FEMALE")},     // 143
    {L("gu-IN"), L("gu-IN-Wavenet-B"), L("MALE")},       // 144
    {L("hi-IN"), L("hi-IN-Standard-A"), L("FEMALE")},    // 145
    {L("hi-IN"), L("hi-IN-Standard-B"), L("MALE")},      // 146
    {L("hi-IN"), L("hi-IN-Standard-C"), L("MALE")},      // 147
    {L("hi-IN"), L("hi-IN-Standard-D"), L("FEMALE")},    // 148
    {L("hi-IN"), L("hi-IN-Wavenet-A"), L("FEMALE")},     // 149
    {L("hi-IN"), L("hi-IN-Wavenet-B"), L("MALE")},       // 150
    {L("hi-IN"), L("hi-IN-Wavenet-C"), L("MALE")},       // 151
    {L("hi-IN"), L("hi-IN-Wavenet-D"), L("FEMALE")},     // 152
    {L("hu-HU"), L("hu-HU-Standard-A"), L("FEMALE")},    // 153
    {L("hu-HU"), L("hu-HU-Wavenet-A"), L("FEMALE")},     // 154
    {L("id-ID"), L("id-ID-Standard-A"), L("FEMALE")},    // 155
    {L("id-ID"), L("id-ID-Standard-B"), L("MALE")},      // 156
    {L("id-ID"), L("id-ID-Standard-C"), L("MALE")},      // 157
    {L("id-ID"), L("id-ID-Standard-D"), L("FEMALE")},    // 158
    {L("id-ID"), L("id-ID-Wavenet-A"), L("FEMALE")},     // 159
    {L("id-ID"), L("id-ID-Wavenet-B"), L("MALE")},       // 160
    {L("id-ID"), L("id-ID-Wavenet-C"), L("MALE")},       // 161
    {L("id-ID"), L("id-ID-Wavenet-D"), L("FEMALE")},     // 162
    {L("is-IS"), L("is-is-Standard-A"), L("FEMALE")},    // 163
    {L("it-IT"), L("it-IT-Standard-A"), L("FEMALE")},    // 164
    {L("it-IT"), L("it-IT-Standard-B"), L("FEMALE")},    // 165
    {L("it-IT"), L("it-IT-Standard-C"), L("MALE")},      // 166
    {L("it-IT"), L("it-IT-Standard-D"), L("MALE")},      // 167
    {L("it-IT"), L("it-IT-Wavenet-A"), L("FEMALE")},     // 168
    {L("it-IT"), L("it-IT-Wavenet-B"), L("FEMALE")},     // 169
    {L("it-IT"), L("it-IT-Wavenet-C"), L("MALE")},       // 170
    {L("it-IT"), L("it-IT-Wavenet-D"), L("MALE")},       // 171
    {L("ja-JP"), L("ja-JP-Standard-A"), L("FEMALE")},    // 172
    {L("ja-JP"), L("ja-JP-Standard-B"), L("FEMALE")},    // 173
    {L("ja-JP"), L("ja-JP-Standard-C"), L("MALE")},      // 174
    {L("ja-JP"), L("ja-JP-Standard-D"), L("MALE")},      // 175
    {L("ja-JP"), L("ja-JP-Wavenet-A"), L("FEMALE")},     // 176
    {L("ja-JP"), L("ja-JP-Wavenet-B"), L("FEMALE")},     // 177
    {L("ja-JP"), L("ja-JP-Wavenet-C"), L("MALE")},       // 178
    {L("ja-JP"), L("ja-JP-Wavenet-D"), L("MALE")},       // 179
    {L("kn-IN"), L("kn-IN-Standard-A"), L("FEMALE")},    // 180
    {L("kn-IN"), L("kn-IN-Standard-B"), L("MALE")},      // 181
    {L("kn-IN"), L("kn-IN-Wavenet-A"), L("FEMALE")},     // 182
    {L("kn-IN"), L("kn-IN-Wavenet-B"), L("MALE")},       // 183
    {L("ko-KR"), L("ko-KR-Standard-A"), L("FEMALE")},    // 184
    {L("ko-KR"), L("ko-KR-Standard-B"), L("FEMALE")},    // 185
    {L("ko-KR"), L("ko-KR-Standard-C"), L("MALE")},      // 186
    {L("ko-KR"), L("ko-KR-Standard-D"), L("MALE")},      // 187
    {L("ko-KR"), L("ko-KR-Wavenet-A"), L("FEMALE")},     // 188
    {L("ko-KR"), L("ko-KR-Wavenet-B"), L("FEMALE")},     // 189
    {L("ko-KR"), L("ko-KR-Wavenet-C"), L("MALE")},       // 190
    {L("ko-KR"), L("ko-KR-Wavenet-D"), L("MALE")},       // 191
    {L("lv-LV"), L("lv-lv-Standard-A"), L("MALE")},      // 192
    {L("ml-IN"), L("ml-IN-Standard-A"), L("FEMALE")},    // 193
    {L("ml-IN"), L("ml-IN-Standard-B"), L("MALE")},      // 194
    {L("ml-IN"), L("ml-IN-Wavenet-A"), L("FEMALE")},     // 195
    {L("ml-IN"), L("ml-IN-Wavenet-B"), L("MALE")},       // 196
    {L("nb-NO"), L("nb-NO-Standard-A"), L("FEMALE")},    // 197
    {L("nb-NO"), L("nb-NO-Standard-B"), L("MALE")},      // 198
    {L("nb-NO"), L("nb-NO-Standard-C"), L("FEMALE")},    // 199
    {L("nb-NO"), L("nb-NO-Standard-D"), L("MALE")},      // 200
    {L("nb-NO"), L("nb-NO-Wavenet-A"), L("FEMALE")},     // 201
    {L("nb-NO"), L("nb-NO-Wavenet-B"), L("MALE")},       // 202
    {L("nb-NO"), L("nb-NO-Wavenet-C"), L("FEMALE")},     // 203
    {L("nb-NO"), L("nb-NO-Wavenet-D"), L("MALE")},       // 204
    {L("nb-NO"), L("nb-no-Standard-E"), L("FEMALE")},    // 205
    {L("nb-NO"), L("nb-no-Standard-E"), L("FEMALE")},    // 206
    {L("nb-NO"), L("nb-no-Wavenet-E"), L("FEMALE")},     // 207
    {L("nl-NL"), L("nl-NL-Standard-A"), L("FEMALE")},    // 208
    {L("nl-NL"), L("nl-NL-Standard-B"), L("MALE")},      // 209
    {L("nl-NL"), L("nl-NL-Standard-C"), L("MALE")},      // 210
    {L("nl-NL"), L("nl-NL-Standard-D"), L("FEMALE")},    // 211
    {L("nl-NL"), L("nl-NL-Standard-E"), L("FEMALE")},    // 212
    {L("nl-NL"), L("nl-NL-Wavenet-A"), L("FEMALE")},     // 213
    {L("nl-NL"), L("nl-NL-Wavenet-B"), L("MALE")},       // 214
    {L("nl-NL"), L("nl-NL-Wavenet-C"), L("MALE")},       // 215
    {L("nl-NL"), L("nl-NL-Wavenet-D"), L("FEMALE")},     // 216
    {L("nl-NL"), L("nl-NL-Wavenet-E"), L("FEMALE")},     // 217
    {L("pl-PL"), L("pl-PL-Standard-A"), L("FEMALE")},    // 218
    {L("pl-PL"), L("pl-PL-Standard-B"), L("MALE")},      // 219
    {L("pl-PL"), L("pl-PL-Standard-C"), L("MALE")},      // 220
    {L("pl-PL"), L("pl-PL-Standard-D"), L("FEMALE")},    // 221
    {L("pl-PL"), L("pl-PL-Standard-E"), L("FEMALE")},    // 222
    {L("pl-PL"), L("pl-PL-Wavenet-A"), L("FEMALE")},     // 223
    {L("pl-PL"), L("pl-PL-Wavenet-B"), L("MALE")},       // 224
    {L("pl-PL"), L("pl-PL-Wavenet-C"), L("MALE")},       // 225
    {L("pl-PL"), L("pl-PL-Wavenet-D"), L("FEMALE")},     // 226
    {L("pl-PL"), L("pl-PL-Wavenet-E"), L("FEMALE")},     // 227
    {L("pt-BR"), L("pt-BR-Standard-A"), L("FEMALE")},    // 228
    {L("pt-BR"), L("pt-BR-Wavenet-A"), L("FEMALE")},     // 229
    {L("pt-PT"), L("pt-PT-Standard-A"), L("FEMALE")},    // 230
    {L("pt-PT"), L("pt-PT-Standard-B"), L("MALE")},      // 231
    {L("pt-PT"), L("pt-PT-Standard-C"), L("MALE")},      // 232
    {L("pt-PT"), L("pt-PT-Standard-D"), L("FEMALE")},    // 233
    {L("pt-PT"), L("pt-PT-Wavenet-A"), L("FEMALE")},     // 234
    {L("pt-PT"), L("pt-PT-Wavenet-B"), L("MALE")},       // 235
    {L("pt-PT"), L("pt-PT-Wavenet-C"), L("MALE")},       // 236
    {L("pt-PT"), L("pt-PT-Wavenet-D"), L("FEMALE")},     // 237
    {L("ro-RO"), L("ro-RO-Standard-A"), L("FEMALE")},    // 238
    {L("ro-RO"), L("ro-RO-Wavenet-A"), L("FEMALE")},     // 239
    {L("ru-RU"), L("ru-RU-Standard-A"), L("FEMALE")},    // 240
    {L("ru-RU"), L("ru-RU-Standard-B"), L("MALE")},      // 241
    {L("ru-RU"), L("ru-RU-Standard-C"), L("FEMALE")},    // 242
    {L("ru-RU"), L("ru-RU-Standard-D"), L("MALE")},      // 243
    {L("ru-RU"), L("ru-RU-Standard-E"), L("FEMALE")},    // 244
    {L("ru-RU"), L("ru-RU-Wavenet-A"), L("FEMALE")},     // 245
    {L("ru-RU"), L("ru-RU-Wavenet-B"), L("MALE")},       // 246
    {L("ru-RU"), L("ru-RU-Wavenet-C"), L("FEMALE")},     // 247
    {L("ru-RU"), L("ru-RU-Wavenet-D"), L("MALE")},       // 248
    {L("ru-RU"), L("ru-RU-Wavenet-E"), L("FEMALE")},     // 249
    {L("sk-SK"), L("sk-SK-Standard-A"), L("FEMALE")},    // 250
    {L("sk-SK"), L("sk-SK-Wavenet-A"), L("FEMALE")},     // 251
    {L("sr-RS"), L("sr-rs-Standard-A"), L("FEMALE")},    // 252
    {L("sv-SE"), L("sv-SE-Standard-A"), L("FEMALE")},    // 253
    {L("sv-SE"), L("sv-SE-Wavenet-A"), L("FEMALE")},     // 254
    {L("ta-IN"), L("ta-IN-Standard-A"), L("FEMALE")},    // 255
    {L("ta-IN"), L("ta-IN-Standard-B"), L("MALE")},      // 256
    {L("ta-IN"), L("ta-IN-Wavenet-A"), L("FEMALE")},     // 257
    {L("ta-IN"), L("ta-IN-Wavenet-B"), L("MALE")},       // 258
    {L("te-IN"), L("te-IN-Standard-A"), L("FEMALE")},    // 259
    {L("te-IN"), L("te-IN-Standard-B"), L("MALE")},      // 260
    {L("th-TH"), L("th-TH-Standard-A"), L("FEMALE")},    // 261
    {L("tr-TR"), L("tr-TR-Standard-A"), L("FEMALE")},    // 262
    {L("tr-TR"), L("tr-TR-Standard-B"), L("MALE")},      // 263
    {L("tr-TR"), L("tr-TR-Standard-C"), L("FEMALE")},    // 264
    {L("tr-TR"), L("tr-TR-Standard-D"), L("FEMALE")},    // 265
    {L("tr-TR"), L("tr-TR-Standard-E"), L("MALE")},      // 266
    {L("tr-TR"), L("tr-TR-Wavenet-A"), L("FEMALE")},     // 267
    {L("tr-TR"), L("tr-TR-Wavenet-B"), L("MALE")},       // 268
    {L("tr-TR"), L("tr-TR-Wavenet-C"), L("FEMALE")},     // 269
    {L("tr-TR"), L("tr-TR-Wavenet-D"), L("FEMALE")},     // 270
    {L("tr-TR"), L("tr-TR-Wavenet-E"), L("MALE")},       // 271
    {L("uk-UA"), L("uk-UA-Standard-A"), L("FEMALE")},    // 272
    {L("uk-UA"), L("uk-UA-Wavenet-A"), L("FEMALE")},     // 273
    {L("vi-VN"), L("vi-VN-Standard-A"), L("FEMALE")},    // 274
    {L("vi-VN"), L("vi-VN-Standard-B"), L("MALE")},      // 275
    {L("vi-VN"), L("vi-VN-Standard-C"), L("FEMALE")},    // 276
    {L("vi-VN"), L("vi-VN-Standard-D"), L("MALE")},      // 277
    {L("vi-VN"), L("vi-VN-Wavenet-A"), L("FEMALE")},     // 278
    {L("vi-VN"), L("vi-VN-Wavenet-B"), L("MALE")},       // 279
    {L("vi-VN"), L("vi-VN-Wavenet-C"), L("FEMALE")},     // 280
    {L("vi-VN"), L("vi-VN-Wavenet-D"), L("MALE")},       // 281
    {L("yue-HK"), L("yue-HK-Standard-A"), L("FEMALE")},  // 282
    {L("yue-HK"), L("yue-HK-Standard-B"), L("MALE")},    // 283
    {L("yue-HK"), L("yue-HK-Standard-C"), L("FEMALE")},  // 284
    {L("yue-HK"), L("yue-HK-Standard-D"), L("MALE")},    // 285
}});

// Index 48 comes back as it is, while 49 or -1 gives DefaultGoogleLanguage. GoogleVoiceRows uses
// the result directly as an index, so the default has to be a row of the table itself.
int ValidGoogleLanguage(int AIndex) { return GoogleLanguages.Contains(AIndex) ? AIndex : DefaultGoogleLanguage; }

// The same rule for voices, but counted from 1: 0 is not a row here and gives DefaultGoogleVoice.
// Whether the voice belongs to the chosen language is not checked.
int ValidGoogleVoice(int ARow) { return GoogleVoices.Contains(ARow) ? ARow : DefaultGoogleVoice; }

// Returns row numbers of GoogleVoices, not positions within the language: index 3 (bn-IN) gives
// 11, 12, 13 and 14. They can be passed to GoogleVoiceCaption as they are.
QList<int> GoogleVoiceRows(int ALanguageIndex) {
  // An index outside the table is not answered with an empty list; it gives the voices of the
  // default language.
  const QLatin1String code = GoogleLanguages[ValidGoogleLanguage(ALanguageIndex)].Code;
  QList<int> rows;
  // Goes through the whole table, both ends included, so the result is complete even if the rows
  // of a language are not next to each other, and it is in ascending order. The LanguageCode
  // column is compared, so the lower-case spelling in some voice names plays no part.
  for (int row = GoogleVoices.First; row <= GoogleVoices.Last; ++row)
    if (GoogleVoices[row].LanguageCode == code) rows << row;
  // With the present tables this is never empty, since each of the 49 language codes has at least
  // one voice row. A language added without a voice would give an empty list.
  return rows;
}

// Joins the voice name, without its language code, and the gender: row 90 gives Wavenet-A - MALE.
QString GoogleVoiceCaption(int ARow) {
  // An unknown row gives the caption of the default voice, so getting a text back is no sign that
  // ARow was valid.
  const TKGoogleVoice& voice = GoogleVoices[ValidGoogleVoice(ARow)];
  // A copy to cut down. The full name stays in the table, so code that needs the voice's real name
  // has to take it from the row and not from the caption.
  QString name = voice.VoiceName;
  // The hyphen is removed together with the code, or the caption would begin with one. Because the
  // match is exact, row 10, bg-bg-Standard-A under the code bg-BG, is not shortened and gives
  // bg-bg-Standard-A - FEMALE.
  name.remove(QString(voice.LanguageCode) + QLatin1Char('-'), Qt::CaseSensitive);
  // Rows of different languages can give the same caption: 1 and 2 are both Standard-A - FEMALE. A
  // caption therefore does not identify a voice by itself.
  return name + QLatin1String(" - ") + voice.Gender;
}

namespace {

// In these two ranges the virtual-key code equals the ASCII code of the digit or capital letter,
// which lets HotkeyToText turn it straight into a character. Lower-case ASCII codes are not
// letters here: 0x61 is 97, the keypad 1.
bool IsDigitOrLetter(uint32_t AVK) { return (AVK >= 0x30 && AVK <= 0x39) || (AVK >= 0x41 && AVK <= 0x5A); }

}  // namespace

// Searches the table from the start and returns a pointer to the matching row. Main digits and
// letters are not in the table, so null alone does not mean that a key is unusable; the callers
// here test IsDigitOrLetter first.
const TKKeyName* FindKeyName(uint32_t AVK) {
  for (const TKKeyName& key : KeyNames)
    if (uint32_t(key.VK) == AVK) return &key;
  // Reached for 0 as well, the code QtKeyToVirtualKey gives for a key it does not know.
  return nullptr;
}

// Puts the modifiers in a fixed order and the key last, so equal hotkeys read the same:
// MOD_CONTROL and MOD_SHIFT with 0x41 give Ctrl + Shift + A. Modifier bits other than the three
// tested are not shown.
QString HotkeyToText(const TKHotkey& AHotkey) {
  QStringList parts;
  if (AHotkey.fsModifiers & MOD_CONTROL) parts << QStringLiteral("Ctrl");
  if (AHotkey.fsModifiers & MOD_SHIFT) parts << QStringLiteral("Shift");
  if (AHotkey.fsModifiers & MOD_ALT) parts << QStringLiteral("Alt");
  // A main digit and its keypad twin look alike in the text: 0x31 gives 1 through the character
  // cast, and 97 gives 1 from KeyNames. A code found in neither way adds nothing, so only the
  // modifiers are left.
  if (IsDigitOrLetter(AHotkey.vk))
    parts << QString(QChar(char16_t(AHotkey.vk)));
  else if (const TKKeyName* key = FindKeyName(AHotkey.vk))
    parts << QString(key->Name);
  // The separator goes only between parts, so F5 without modifiers has none, and an unknown key
  // without modifiers gives an empty string.
  return parts.join(QStringLiteral(" + "));
}

// Accepts just the codes that HotkeyToText can name. 0 is refused, so a key that QtKeyToVirtualKey
// could not translate is turned down here. Modifiers are not looked at. The parameter is 16 bits
// wide, so a larger code would be cut down before the test.
bool IsHotkeyKeyAllowed(uint16_t AKey) { return IsDigitOrLetter(AKey) || FindKeyName(AKey) != nullptr; }

// Handles each code that IsHotkeyKeyAllowed accepts, so an allowed key has a keysym. The four
// ranges work by offset, because the X11 keysyms in them are consecutive; the remaining keys are
// listed one by one.
uint32_t VirtualKeyToKeySym(uint32_t AVK) {
  // The offset keeps the digit: 0x37 is 7 above 0x30 and gives XK_7.
  if (AVK >= 0x30 && AVK <= 0x39) return XK_0 + (AVK - 0x30);
  // Uses the lower-case keysym, the one a letter key has without Shift, so 0x42 gives XK_b. Shift
  // itself travels separately in the mask from HotkeyModifiersToX11.
  if (AVK >= 0x41 && AVK <= 0x5A) return XK_a + (AVK - 0x41);
  // 0x87 is 23 above 0x70 and gives XK_F24, the highest function key in KeyNames.
  if (AVK >= 0x70 && AVK <= 0x87) return XK_F1 + (AVK - 0x70);
  // Keypad digits have keysyms of their own: 97 gives XK_KP_1 while 0x31 gives XK_1. Two hotkeys
  // with the same caption can therefore still be different keys.
  if (AVK >= 96 && AVK <= 105) return XK_KP_0 + (AVK - 96);
  // None of the codes below falls into a range above, so testing the ranges first hides no case.
  switch (AVK) {
    // This is the main Return key. The keypad's Enter has a separate keysym, XK_KP_Enter, which is
    // not produced here.
    case 13:
      return XK_Return;
    case 32:
      return XK_space;
    // XK_Prior is X11's name for Page Up, and XK_Next in the following case is Page Down.
    case 33:
      return XK_Prior;
    case 34:
      return XK_Next;
    case 35:
      return XK_End;
    case 36:
      return XK_Home;
    case 37:
      return XK_Left;
    case 38:
      return XK_Up;
    case 39:
      return XK_Right;
    case 40:
      return XK_Down;
    case 41:
      return XK_Select;
    // 42 and 43, between SELECT and this key, have no row in KeyNames and no case here, so they
    // give 0.
    case 44:
      return XK_Print;
    case 45:
      return XK_Insert;
    case 46:
      return XK_Delete;
    // From here to 111 come the keypad operators. They get the keypad keysym and not that of the
    // character: 107 gives XK_KP_Add, not XK_plus.
    case 106:
      return XK_KP_Multiply;
    case 107:
      return XK_KP_Add;
    case 108:
      return XK_KP_Separator;
    case 109:
      return XK_KP_Subtract;
    case 110:
      return XK_KP_Decimal;
    case 111:
      return XK_KP_Divide;
    case 19:
      return XK_Pause;
    default:
      // 0 is NoSymbol in X11, so a caller can tell an untranslatable key from a real one.
      return 0;
  }
}

// Handles the modifiers alone; the key goes through VirtualKeyToKeySym. MOD_CONTROL with MOD_ALT
// gives 4 + 8 = 12, and no modifiers give 0.
uint32_t HotkeyModifiersToX11(uint32_t AModifiers) {
  // ShiftMask, ControlMask and Mod1Mask (Alt) of the X protocol.
  uint32_t mask = 0;
  // The bits are tested and set one at a time, so nothing relies on the MOD_ constants having the
  // same layout as the X11 mask.
  if (AModifiers & MOD_SHIFT) mask |= 1u << 0;
  // Bit 1, between Shift and Control, is X11's Lock modifier and is never set here.
  if (AModifiers & MOD_CONTROL) mask |= 1u << 2;
  if (AModifiers & MOD_ALT) mask |= 1u << 3;
  return mask;
}

// Turns a Qt key code into the numbering of KeyNames; 0 means that the key has no place in it. Qt
// gives a keypad digit or operator the same key code as its main twin, so AKeypad is needed to
// choose between them.
uint32_t QtKeyToVirtualKey(int AKey, bool AKeypad) {
  // Key_7 gives 0x30 + 7 = 0x37 from the main row and 96 + 7 = 103 from the keypad.
  if (AKey >= Qt::Key_0 && AKey <= Qt::Key_9) return uint32_t(AKeypad ? 96 : 0x30) + uint32_t(AKey - Qt::Key_0);
  // Qt has one key code per letter whatever the case, so b and B both give 0x42. Case survives
  // only as the Shift modifier.
  if (AKey >= Qt::Key_A && AKey <= Qt::Key_Z) return 0x41 + uint32_t(AKey - Qt::Key_A);
  // Key_F5 is 4 above Key_F1 and gives 0x74. Qt's function keys go on past F24, but those have no
  // row in KeyNames and end as 0.
  if (AKey >= Qt::Key_F1 && AKey <= Qt::Key_F24) return 0x70 + uint32_t(AKey - Qt::Key_F1);
  // Operators count only when they come from the keypad: the keypad plus gives 107, while a main
  // plus skips this switch, matches nothing in the next one and gives 0.
  if (AKeypad) switch (AKey) {
      case Qt::Key_Asterisk:
        return 106;
      case Qt::Key_Plus:
        return 107;
      // The comma and the period lead to different codes, 108 and 110, so the result depends on
      // which character the keypad key reports.
      case Qt::Key_Comma:
        return 108;
      case Qt::Key_Minus:
        return 109;
      case Qt::Key_Period:
        return 110;
      case Qt::Key_Slash:
        return 111;
      // Leaves this switch only. Keypad keys that are not operators, such as Enter, or Home with
      // Num Lock off, still have to reach the switch below; returning 0 here would lose them.
      default:
        break;
    }
  // AKeypad no longer matters from here on, so a navigation key has one code wherever it sits:
  // Home on the keypad and the separate Home key both give 36.
  switch (AKey) {
    // Qt calls the main key Return and the keypad one Enter. Both become 13, so afterwards they
    // cannot be told apart, and VirtualKeyToKeySym answers XK_Return for either.
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Select:
      return 41;
    case Qt::Key_Print:
      return 44;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
    case Qt::Key_Pause:
      return 19;
    // Modifier keys pressed alone, such as Key_Shift, end here too; they are covered by
    // HotkeyModifiersOfQt and are not hotkey keys themselves.
    default:
      return 0;
  }
}

// The counterpart of QtKeyToVirtualKey for the modifiers. The result uses the MOD_ bits that
// HotkeyToText and HotkeyModifiersToX11 test, so Ctrl with Alt comes out as MOD_CONTROL | MOD_ALT
// and later as the X11 mask 12.
uint32_t HotkeyModifiersOfQt(Qt::KeyboardModifiers AModifiers) {
  uint32_t m = 0;
  // Only Control, Shift and Alt are carried over. Meta is dropped, and so is Qt's KeypadModifier:
  // where a key sits is a separate argument of QtKeyToVirtualKey and shows in the key code
  // instead.
  if (AModifiers.testFlag(Qt::ControlModifier)) m |= MOD_CONTROL;
  if (AModifiers.testFlag(Qt::ShiftModifier)) m |= MOD_SHIFT;
  if (AModifiers.testFlag(Qt::AltModifier)) m |= MOD_ALT;
  return m;
}
