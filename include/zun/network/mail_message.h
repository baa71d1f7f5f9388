// The parts of a message handed to the host's mail sender (IMailSender,
// zun/remoting/network_interfaces.h): its recipients and its attachments.
// The module does not register these descriptors with any table; the
// remoting of IMailSender refers to them directly.
#pragma once

#include <cstdint>

#include "zun/rtl/string.h"
#include "zun/serialization/describe.h"

namespace zun {

struct Recipient {
  // The kind of recipient; its values belong to the mail sender.
  std::uint8_t type = 0;
  wstring_t address;
  wstring_t displayName;

  bool operator==(const Recipient&) const = default;
};

struct Attachment {
  wstring_t filePath;
  wstring_t displayName;

  bool operator==(const Attachment&) const = default;
};

ZUN_DECLARE_SERIALIZABLE(Recipient, 0x01234567)
ZUN_DECLARE_SERIALIZABLE(Attachment, 0x11234567)

}  // namespace zun
