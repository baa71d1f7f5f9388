/*
 * Encodes and decodes punycode over arrays of code points, without the "xn--" prefix. ASCII
 * characters are copied first; the others follow as variable-length numbers that say which code
 * point goes in where. Both directions keep the same running state and share Threshold and
 * PunycodeAdapt, so a change to either helper alters both. The length argument is the capacity on
 * entry and is updated only on success, though the output array may already be partly written when
 * a call fails.
 */
#include "network_services/source/dns/punycode/punycode.h"

namespace zun::network_services::dns {
namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr char kDelimiter = '-';
constexpr std::uint32_t kMaxInt = 0xFFFFFFFFu;
// One past the largest digit, 35, so it cannot be mistaken for one.
constexpr std::uint32_t kNoDigit = kBase;

constexpr bool IsBasic(std::uint32_t c) noexcept { return c < 0x80; }

// Takes 0 to 35: 0 gives 'a', 25 'z', 26 '0' and 35 '9'.
constexpr char EncodeDigit(std::uint32_t d) noexcept {
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

constexpr std::uint32_t DecodeDigit(unsigned char c) noexcept {
  if (c >= '0' && c <= '9') return 26 + (c - '0');
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  return kNoDigit;
}

// The threshold of the digit at position k of a variable-length integer.
constexpr std::uint32_t Threshold(std::uint32_t k, std::uint32_t bias) noexcept {
  // With the initial bias of 72, positions 36 and 72 give 1 and position 108, beyond 72 + 26,
  // gives 26.
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

}  // namespace

// Sets the bias for the next number from the size of the last. `num_points` must not be 0; both
// callers pass a count plus one. For a first delta of 745 with 6 points: 745 / 700 = 1, 1 + 1 / 6
// = 1, and 36 * 1 / 39 = 0 is the new bias.
std::uint32_t PunycodeAdapt(std::uint32_t delta, std::uint32_t num_points,
                            bool first_time) noexcept {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / num_points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

PunycodeStatus PunycodeEncode(std::uint32_t input_length, const std::uint32_t* input,
                              std::uint32_t* output_length, char* output) noexcept {
  const std::uint32_t capacity = *output_length;
  std::uint32_t out = 0;
  for (std::uint32_t j = 0; j < input_length; ++j) {
    if (!IsBasic(input[j])) continue;
    // Room for this one and the delimiter.
    if (capacity - out < 2) return kPunycodeBigOutput;
    output[out++] = static_cast<char>(input[j]);
  }
  const std::uint32_t basic = out;
  std::uint32_t handled = basic;
  // Needs no check of its own, since the loop above kept a place free for it. With no ASCII
  // characters there is no delimiter.
  if (basic > 0) output[out++] = kDelimiter;

  std::uint32_t n = kInitialN;
  std::uint32_t delta = 0;
  std::uint32_t bias = kInitialBias;
  while (handled < input_length) {
    // Finds the smallest code point not handled yet; the values are taken in rising order whatever
    // their place in the input.
    std::uint32_t m = kMaxInt;
    for (std::uint32_t j = 0; j < input_length; ++j) {
      if (input[j] >= n && input[j] < m) m = input[j];
    }
    // Dividing first tests whether the product and sum below would exceed 32 bits without
    // computing them.
    if (m - n > (kMaxInt - delta) / (handled + 1)) return kPunycodeOverflow;
    delta += (m - n) * (handled + 1);
    n = m;
    for (std::uint32_t j = 0; j < input_length; ++j) {
      // Each smaller code point is a position passed over and adds one; reaching 0 means the
      // counter wrapped.
      if (input[j] < n && ++delta == 0) return kPunycodeOverflow;
      if (input[j] != n) continue;
      std::uint32_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        // Made on each pass before writing, so it also covers the final digit after the loop.
        if (out >= capacity) return kPunycodeBigOutput;
        const std::uint32_t t = Threshold(k, bias);
        if (q < t) break;
        output[out++] = EncodeDigit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      output[out++] = EncodeDigit(q);
      bias = PunycodeAdapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  *output_length = out;
  return kPunycodeSuccess;
}

PunycodeStatus PunycodeDecode(std::uint32_t input_length, const char* input,
                              std::uint32_t* output_length, std::uint32_t* output) noexcept {
  const std::uint32_t capacity = *output_length;
  std::uint32_t basic = 0;
  for (std::uint32_t j = 0; j < input_length; ++j) {
    // The last delimiter counts, so earlier hyphens are part of the text. A lone one at position 0
    // leaves `basic` at 0 and is then refused as a digit.
    if (input[j] == kDelimiter) basic = j;
  }
  if (basic > capacity) return kPunycodeBigOutput;
  std::uint32_t out = 0;
  for (; out < basic; ++out) {
    const auto c = static_cast<unsigned char>(input[out]);
    if (!IsBasic(c)) return kPunycodeBadInput;
    output[out] = c;
  }

  std::uint32_t n = kInitialN;
  std::uint32_t i = 0;
  std::uint32_t bias = kInitialBias;
  for (std::uint32_t in = basic > 0 ? basic + 1 : 0; in < input_length; ++out) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= input_length) return kPunycodeBadInput;
      const std::uint32_t digit = DecodeDigit(static_cast<unsigned char>(input[in++]));
      if (digit == kNoDigit) return kPunycodeBadInput;
      // Tested by division before the product is formed, as is the weight further down.
      if (digit > (kMaxInt - i) / w) return kPunycodeOverflow;
      i += digit * w;
      const std::uint32_t t = Threshold(k, bias);
      if (digit < t) break;
      if (w > kMaxInt / (kBase - t)) return kPunycodeOverflow;
      w *= kBase - t;
    }
    // `old_i` is 0 only for the first number, because `i` is at least 1 after an insertion; this
    // matches the encoder's first-time flag.
    bias = PunycodeAdapt(i - old_i, out + 1, old_i == 0);
    if (i / (out + 1) > kMaxInt - n) return kPunycodeOverflow;
    // `i` holds both the step in code point and the position. For "bcher-kva" it is 745 with 6
    // places: 745 / 6 = 124 gives 128 + 124 = 252, and 745 % 6 = 1 puts it after the "b".
    n += i / (out + 1);
    i %= out + 1;
    // A code point no text can hold: it would come out as some other
    // character once cut to fit, "." or "/" among them.
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return kPunycodeBadInput;
    if (out >= capacity) return kPunycodeBigOutput;
    // Moves the tail up by one from the back, so nothing is overwritten before it is copied. The
    // remainder keeps `i` at `out` or below.
    for (std::uint32_t j = out; j > i; --j) output[j] = output[j - 1];
    output[i++] = n;
  }
  *output_length = out;
  return kPunycodeSuccess;
}

}  // namespace zun::network_services::dns
