// Digests between the caller's hash fields and a verification's data: a
// digest the caller supplies, and the "COMB" blob in which several digests
// of one file travel in one field.
//
// The blob, all numbers little-endian, no padding: the magic "COMB", then
// parts until the end, each a 16-bit key and the digest it names: key 1
// SHA-1 (20 bytes), 2 SHA-256 (32), 5 MD5 (16). There is no count and no
// length field.
#pragma once

#include "filesystem_services/source/file_signature_verifier/verification/verification_data.h"

namespace zun::filesystem_services {

// The parameters' hash into the data's hash values, by its type: 1, 2 and 5
// as they are (whatever their length), kCombined through ParseCombinedHash.
// 0x8000004b when nothing is supplied or for any other type.
result_t TakeSuppliedHash(VerificationData& data);

// The parts of the parameters' "COMB" blob into the data's hash values; a
// later part of a key replaces an earlier one, and parts stored before a
// failure stay. 0x8000004b for a short or wrong magic, a dangling byte or an
// unknown key; 0x8000005d for a part cut short.
result_t ParseCombinedHash(VerificationData& data);

// The data's SHA-1, SHA-256 and MD5 values, those of exactly their digest's
// length, in that order, into the results' hash field as a "COMB" blob of
// type kCombined: 4, 22, 26, 38, 44, 56, 60 or 78 bytes. 0x80000041 when the
// field cannot grow.
result_t WriteCombinedHash(VerificationData& data);

}  // namespace zun::filesystem_services
