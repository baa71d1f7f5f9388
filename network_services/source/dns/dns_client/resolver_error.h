// The RuntimeError of a DNS message that cannot be read: source "resolver",
// an empty message, and the line that tells the case.
#pragma once

namespace zun::network_services::dns {

inline constexpr int kLineNameBeyondEnd = 75;
inline constexpr int kLinePointerCutOff = 80;
inline constexpr int kLineBadLabel = 84;
inline constexpr int kLineLabelAtEnd = 86;
inline constexpr int kLineShortPacket = 625;
inline constexpr int kLineQuestionPastEnd = 647;
inline constexpr int kLineAnswerAtEnd = 653;
inline constexpr int kLineDataPastEnd = 658;
inline constexpr int kLineShortA = 662;
inline constexpr int kLineShortAaaa = 670;

[[noreturn]] void ThrowResolverError(int line);

}  // namespace zun::network_services::dns
