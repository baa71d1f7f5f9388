/*
 * Moves data between libcurl's buffers and a request's own objects while a transfer runs. The
 * functions keep no state here: what they need comes through the user pointer, and their return
 * value steers libcurl, where a short count or an abort code ends the transfer. Bodies pass to and
 * from IIO streams in pieces that fit 32-bit counts. Header lines gather in a ResponseHeaders,
 * whose fields can then be searched for the proxy's offered schemes. Header data for the trace has
 * its secret values replaced first.
 */
#include "network_services/source/http_client/transfer_callbacks.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "zun/rtl/internal_check.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::http_client {
namespace {

constexpr std::uint32_t kChunk = std::numeric_limits<std::uint32_t>::max();

// Stream calls count in 32 bits while libcurl counts in size_t, so a plain cast could cut a large
// length down, even to 0. With 5368709120 bytes left the first piece is 4294967295 and the next
// 1073741825.
std::uint32_t Part(std::size_t left) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(left, kChunk));
}

// Folds ASCII letters only, whatever the locale. The sizes are compared first because std::equal
// reads as many characters from b as a has.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool IsSecretHeader(std::string_view name) {
  for (std::string_view secret : {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"})
    if (EqualsNoCase(name, secret)) return true;
  return false;
}

// The text with the values of secret header lines replaced.
std::string Redacted(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Outgoing headers come as one block of many lines, so each line is judged alone: "Cookie:
  // a=1\r\n" becomes "Cookie: [redacted]\r\n" and its neighbours stay as they are. Every line
  // taken has at least one character, so the loop ends, also when the last line has no newline.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
    text.remove_prefix(line.size());
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && IsSecretHeader(line.substr(0, colon))) {
      out.append(line.substr(0, colon));
      out += ": [redacted]";
      if (line.ends_with("\r\n"))
        out += "\r\n";
      else if (line.ends_with('\n'))
        out += '\n';
    } else {
      out.append(line);
    }
  }
  return out;
}

std::string HexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // The bytes are read as unsigned: a negative char would shift to a negative index. 0xe9 gives
  // digits 14 and 9, "e9".
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

}  // namespace

// Fills the buffer over several reads, since a stream may deliver less than asked, and returns 0
// only when nothing is left, which libcurl takes as the end of the body. A failed read drops what
// this call gathered and aborts; the transfer then ends with CURLE_ABORTED_BY_CALLBACK.
std::size_t ReadBody(char* buffer, std::size_t size, std::size_t count, void* stream) {
  const std::size_t wanted = size * count;
  if (!stream || wanted == 0) return 0;
  IIO* input = static_cast<IIO*>(stream);
  std::size_t delivered = 0;
  while (delivered < wanted) {
    std::uint32_t done = 0;
    if (Failed(input->Read(buffer + delivered, Part(wanted - delivered), &done)))
      return CURL_READFUNC_ABORT;
    if (done == 0) break;
    delivered += done;
  }
  return delivered;
}

// The two failures differ for libcurl: after CANTSEEK it may try to work round the missing seek,
// while FAIL fails the transfer.
int SeekBody(void* stream, curl_off_t offset, int origin) {
  if (!stream) return CURL_SEEKFUNC_CANTSEEK;
  std::uint32_t mode;
  switch (origin) {
    case SEEK_SET:
      mode = 0;
      break;
    case SEEK_CUR:
      mode = 1;
      break;
    case SEEK_END:
      mode = 2;
      break;
    default:
      return CURL_SEEKFUNC_FAIL;
  }
  return Failed(static_cast<IIO*>(stream)->Seek(mode, offset, nullptr)) ? CURL_SEEKFUNC_FAIL
                                                                        : CURL_SEEKFUNC_OK;
}

// A return value other than the line's length makes libcurl end the transfer, so ignored lines,
// such as the blank one after the headers, still answer their full length.
std::size_t CollectHeader(char* line, std::size_t size, std::size_t count, void* headers) {
  const std::size_t length = size * count;
  if (!headers) return length;
  ResponseHeaders& response = *static_cast<ResponseHeaders*>(headers);
  const std::string_view text(line, length);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    // A new status line (after a redirect or an interim answer): only the
    // final answer's fields stay.
    if (text.size() >= 9 && text.starts_with("HTTP/1.")) {
      response.items.clear();
      response.bytes = 0;
    }
    return length;
  }
  // The sum of accepted lines never passes the limit, so the subtraction cannot wrap. With 1048000
  // bytes kept, 576 are left and a line of 600 is refused.
  if (length > kMaxHeaderBytes - response.bytes) return 0;  // ends the transfer
  response.bytes += length;
  std::string_view value = text.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
  const std::string_view name = text.substr(0, colon);
  response.items.push_back(
      {string_t(name.data(), name.size()), string_t(value.data(), value.size())});
  return length;
}

std::uint32_t OfferedProxyAuthentication(const std::vector<HttpHeaderItem>& fields) {
  auto contains = [](std::string_view text, std::string_view word) {
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at)
      if (EqualsNoCase(text.substr(at, word.size()), word)) return true;
    return false;
  };
  bool basic = false;
  for (const HttpHeaderItem& field : fields) {
    const std::string_view name(field.Name.data(), field.Name.size());
    if (!EqualsNoCase(name, "Proxy-Authenticate")) continue;
    const std::string_view value(field.Value.data(), field.Value.size());
    // NTLM decides at once, while Basic is only remembered, because a later field may still name
    // NTLM: "Basic realm=x" followed by "NTLM" gives 2.
    if (contains(value, "NTLM")) return 2;
    basic = basic || contains(value, "BASIC");
  }
  return basic ? 1 : 0;
}

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* stream) {
  const std::size_t length = size * count;
  if (!stream) return length;
  IIO* output = static_cast<IIO*>(stream);
  std::size_t written = 0;
  while (written < length) {
    std::uint32_t done = 0;
    // A write that succeeds with 0 bytes counts as a failure, or the loop would never end. The
    // short count returned makes libcurl fail with CURLE_WRITE_ERROR.
    if (Failed(output->Write(data + written, Part(length - written), &done)) || done == 0) break;
    written += done;
  }
  return written;
}

int ReportProgress(void* progress, curl_off_t download_total, curl_off_t download_now,
                   curl_off_t upload_total, curl_off_t upload_now) {
  if (!ZUN_INTERNAL_CHECK(progress != nullptr)) return 0;
  // Negative counts become 0 instead of wrapping to huge unsigned ones.
  auto count = [](curl_off_t v) { return v > 0 ? static_cast<std::uint64_t>(v) : 0u; };
  // libcurl passes download counts first, the record takes upload counts first.
  static_cast<TransferProgress*>(progress)->Set(
      {count(upload_total), count(upload_now), count(download_total), count(download_now)});
  return 0;
}

int TraceVerbose(CURL*, curl_infotype type, char* data, std::size_t size, void* target) {
  const DebugTarget* debug = static_cast<const DebugTarget*>(target);
  if (!debug || !debug->tracer) return 0;
  // The data has no terminating zero, so its length must come from size.
  std::string_view text(data, size);
  if (type == CURLINFO_TEXT || type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT) {
    if (text.ends_with('\n')) text.remove_suffix(1);
    ZUN_TRACE(debug->tracer, 800) << "httpcli\tReq " << debug->request_number << " CURL: "
                                  << (type == CURLINFO_TEXT ? std::string(text) : Redacted(text));
    return 0;
  }
  ZUN_TRACE(debug->tracer, 900) << "httpcli\tReq " << debug->request_number << " CURL: "
                                << HexText(text);
  return 0;
}

}  // namespace zun::http_client
