// The recognizer's agent creator table: 23 creators, the agent number being
// the place in the table.
//
//   0 OfficeContainerAgent (IO)   8 ExecutableAgent (IO)     16 AsfAgent (IO)
//   1 ScriptSyntaxAgent           9 RealMediaAgent           17 CompoundFileAgent (IO)
//   2 FlvAgent                   10 RiffAgent                18 MpegProgramStreamAgent (IO)
//   3 JpegAgent                  11 RtmpAgent                19 DiscImageAgent (IO)
//   4 CafeBabeAgent              12 SignatureAgent           20 ScriptSyntaxAgent2
//   5 MatroskaAgent              13 TextAgent                21 VbsAgent
//   6 Mp3Agent                   14 MetafileAgent            22 ScriptCommentAgent
//   7 QuickTimeAgent             15 ZipContainerAgent
#pragma once

#include <span>

#include "format_recognizer/core/agent.h"

namespace zun::format_recognizer {

inline constexpr std::size_t kAgentCount = 23;

std::span<const AgentCreator> AgentCreatorTable() noexcept;

}  // namespace zun::format_recognizer
