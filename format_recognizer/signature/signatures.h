// The signatures the signature agent knows: each is a format, its subformat,
// the confidence a match gives, and up to three conditions (an offset and
// the bytes expected there). Several entries of one format are its
// alternatives; an entry whose conditions extend another's reports a higher
// confidence when the longer one matches too. The graph and the agent's
// descriptor table are both compiled from this one list.
#pragma once

#include "format_recognizer/signature/signature_builder.h"

namespace zun::format_recognizer::signature_scanner {

// "RIFF" at 0 with a form type at 8.
#define ZUN_RIFF(type) {{{0, "52 49 46 46"}, {8, type}}}

// An entry reads: format id, subformat, confidence, conditions. Offsets count from the start of
// the data, and bytes between two conditions are free: {0, "60 EA"} with {3, "00"} ignores the
// byte at 2. Different formats may share the same bytes, and then both are reported; 0x3BC0981B
// and 0x8C3B251F do so with 76 and 80. Ids ascend except for 0x7C2B193B and 0x8C3B251F, which
// stand next to the entry they share their bytes with. A short entry beside a longer one, such as
// the three GIF entries, gives an answer before all the bytes have arrived.
inline constexpr Signature kSignatures[] = {
    {0x12676E52, 0, 100, {{{0, "52 61 72 21 1A 07 00"}}}},
    {0x12C11F2E, 0, 100, {{{0, "4D 54 68 64 00 00 00 06"}}}},
    {0x12C11F2E, 0, 100, ZUN_RIFF("52 4D 49 44")},  // RMID
    {0x157F4F8A, 0, 100, {{{0, "49 49 2A 00"}}}},
    {0x157F4F8A, 0, 100, {{{0, "4D 4D 00 2A"}}}},
    {0x1721DEED, 0, 100, {{{0, "00 01"}, {4, "53 74 61 6E 64 61 72 64 20 4A 65 74 20 44 42"}}}},
    {0x198F67E3, 0, 90, {{{0, "38 42 50 53"}}}},
    {0x1A8D5446, 0, 80, {{{0, "30 26 B2 75 8E 66 CF 11 A6 D9 00 AA 00 62 CE 6C"}}}},
    {0x7C2B193B, 0, 76, {{{0, "30 26 B2 75 8E 66 CF 11 A6 D9 00 AA 00 62 CE 6C"}}}},
    {0x1FF0EB84, 0, 100, {{{0, "78 61 72 21"}}}},
    {0x221B1C8A, 0, 90, {{{0, "42 4D"}}}},
    {0x263BE8D9, 0, 50, {{{0, "FF F0"}}}},
    {0x263BE8D9, 0, 50, {{{0, "FF F1"}}}},
    {0x263BE8D9, 0, 50, {{{0, "FF F8"}}}},
    {0x263BE8D9, 0, 50, {{{0, "FF F9"}}}},
    {0x263BE8D9, 1, 90, {{{0, "41 44 49 46"}}}},
    {0x263BE8D9, 1, 100, {{{4, "66 74 79 70 4D 34 41 20"}}}},
    {0x30AA66F4, 0, 100, {{{0, "00 01"}, {4, "53 74 61 6E 64 61 72 64 20 41 43 45 20 44 42"}}}},
    {0x3BC0981B, 0, 76, {{{0, "1A 45 DF A3"}}}},
    {0x8C3B251F, 0, 80, {{{0, "1A 45 DF A3"}}}},
    {0x4D022403, 0, 100, {{{0, "37 7A BC AF 27 1C"}}}},
    {0x51D5C2E0, 0, 100, {{{0, "CE FA ED FE"}}}},
    {0x51D5C2E0, 0, 100, {{{0, "CF FA ED FE"}}}},
    {0x51D5C2E0, 0, 100, {{{0, "FE ED FA CE"}}}},
    {0x51D5C2E0, 0, 100, {{{0, "FE ED FA CF"}}}},
    {0x534DD3F0, 0, 100, ZUN_RIFF("57 41 56 45")},  // WAVE
    {0x5710CAF8, 0, 100, {{{0, "43 57 53"}}}},
    {0x5710CAF8, 0, 100, {{{0, "46 57 53"}}}},
    {0x58B0B24C, 0, 100, {{{0, "23 21 2F 62 69 6E 2F"}}}},              // #!/bin/
    {0x58B0B24C, 0, 100, {{{0, "23 21 2F 73 62 69 6E 2F"}}}},           // #!/sbin/
    {0x58B0B24C, 0, 100, {{{0, "23 21 2F 75 73 72 2F 62 69 6E"}}}},     // #!/usr/bin
    {0x58B0B24C, 0, 100, {{{0, "23 21 2F 75 73 72 2F 6C 6F 63 61 6C 2F"}}}},  // #!/usr/local/
    {0x58B0B24C, 0, 100, {{{0, "23 21 2F 75 73 72 2F 73 62 69 6E 2F"}}}},     // #!/usr/sbin/
    {0x5EA9479F, 0, 100, {{{0, "66 4C 61 43"}}}},
    {0x605CF3D5, 0, 100, {{{0, "21 3C 61 72 63 68 3E 0A 64 65 62 69 61 6E 2D 62 69 6E 61 72 79"}}}},
    {0x605CF3D5, 0, 100, {{{0, "21 3C 61 72 63 68 3E 0A 64 65 62 69 61 6E 2D 73 70 6C 69 74"}}}},
    {0x733D50EA, 0, 90, {{{0, "42 5A"}}}},
    {0x7D92A64C, 0, 90, {{{0, "4F 67 67 53"}}}},
    {0x7D92A64C, 0, 100, {{{0, "4F 67 67 53"}, {29, "76 6F 72 62 69 73"}}}},
    {0x7E84AABF, 0, 60, {{{0, "60 EA"}}}},
    {0x7E84AABF, 0, 100, {{{0, "60 EA"}, {3, "00"}}}},
    {0x7F66DBAF, 0, 90, {{{0, "0B 77"}}}},
    {0x8C5D44E7, 0, 100, {{{0, "2E 72 61 FD"}}}},
    {0x8E641FAA, 0, 60, {{{0, "49 54 53 46"}}}},
    {0x8E641FAA, 0, 100, {{{0, "49 54 53 46"}, {24, "10 FD 01 7C AA 7B D0 11 9E 0C 00 A0 C9 22 E6 EC"}}}},
    {0x9547BD90, 0, 100, {{{0, "89 50 4E 47 0D 0A 1A 0A"}}}},
    {0x95AB6FCE, 0, 100, {{{0, "25 50 44 46"}}}},  // %PDF
    {0x95AB6FCE, 0, 100, {{{0, "25 50 64 66"}}}},  // %Pdf
    {0x95AB6FCE, 0, 100, {{{0, "25 70 64 66"}}}},  // %pdf
    {0x9C816EFC, 0, 90, {{{0, "4D 41 43 20"}}}},
    {0xAB9CD07C, 0, 100, {{{0, "25 21 50 53 2D 41 64 6F 62 65"}}}},  // %!PS-Adobe
    {0xAB9CD07C, 0, 30, {{{0, "C5 D0 D3 C6"}}}},
    {0xAB9CD07C, 0, 100, {{{0, "C5 D0 D3 C6"}, {32, "25 21 50 53 2D 41 64 6F 62 65"}}}},
    {0xB468AE34, 0, 90, {{{0, "47 49 46"}}}},
    {0xB468AE34, 0, 100, {{{0, "47 49 46"}, {3, "38 37 61"}}}},
    {0xB468AE34, 0, 100, {{{0, "47 49 46"}, {3, "38 39 61"}}}},
    {0xB6C6A9DE, 0, 100, ZUN_RIFF("43 44 44 41")},  // CDDA
    {0xB731E6B2, 0, 100, {{{0, "7F 45 4C 46"}}}},
    {0xBCB116DA, 4, 100, {{{0, "09 04 06 00 00 00 10 00"}}}},
    {0xBD4D8B65, 0, 100, {{{4, "66 74 79 70 66 34 76 20"}}}},  // ftypf4v
    {0xCBA41A77, 0, 100, {{{0, "78 01"}}}},
    {0xCBA41A77, 0, 100, {{{0, "7D 01"}}}},
    {0xCF2F5C39, 0, 90, {{{0, "46 4C 56"}}}},
    {0xD6576C79, 0, 90, {{{0, "42 49 4B"}}}},
    {0xD9F2E9A1, 0, 100, {{{0, "1F 8B 08"}}}},
    {0xDB23212C, 0, 95, {{{4, "66 74 79 70 33 67"}}}},  // ftyp3g
    {0xDCEDA9F1, 0, 100, {{{0, "7B 5C 72 74 66"}}}},
    {0xDFFDD792, 0, 100, {{{0, "ED AB EE DB"}}}},
    {0xE13732B3, 0, 100, {{{0, "E4 52 5C 7B 8C D8 A7 4D AE B1 53 78 D0 29 96 D3"}}}},
    {0xE2FE78F7, 0, 80, {{{0, "00 00 01 BA"}}}},
    {0xE2FE78F7, 0, 99, {{{0, "00 00 01 BA"}, {12, "00 00 01 BB"}}}},
    {0xE2FE78F7, 1, 100, ZUN_RIFF("43 44 58 41")},  // CDXA
    {0xE857E01B, 1, 100, {{{4, "66 74 79 70 6D 71 74 20"}}}},  // ftypmqt
    {0xE857E01B, 1, 100, {{{4, "66 74 79 70 71 74 20 20"}}}},  // ftypqt
    {0xEA64948C, 0, 70, {{{0, "FF D8 FF"}}}},
    {0xEA64948C, 0, 90, {{{0, "FF D8 FF"}, {6, "45 78 69 66"}}}},     // Exif
    {0xEA64948C, 0, 90, {{{0, "FF D8 FF"}, {6, "4A 46 49 46 00"}}}},  // JFIF
    {0xF6B84B0D, 0, 100, ZUN_RIFF("43 44 52")},     // CDR
    {0xF745BD92, 0, 99, ZUN_RIFF("41 56 49 20")},   // AVI
};

#undef ZUN_RIFF

// Counts distinct pairs of format and subformat, not entries. 0x263BE8D9 has six entries, four of
// subformat 0 and two of subformat 1, and so takes two descriptors; the five entries of 0x58B0B24C
// share one. A descriptor sums up its entries: for 0x7D92A64C the shortest signature ends at byte
// 4 and the longest at 29 + 6 = 35, which become its minimum size and the bytes it wants, and its
// accuracy is 100, the higher of 90 and 100.
inline constexpr std::size_t kDescriptorCount = builder::CountDescriptors(kSignatures);
// Stops the build when an edit changes the number of descriptors. Another alternative for a known
// pair leaves the count at 50; a new format, a new subformat, or a mistyped id or subformat that
// forms a new pair raises it. After an intended change, update this number together with the count
// and the signature rows that the agent test expects, since the test states them separately.
static_assert(kDescriptorCount == 50);

}  // namespace zun::format_recognizer::signature_scanner
