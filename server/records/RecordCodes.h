// Refusal codes of the records requests (RecordRefused.code), apart from
// the room codes so the two sets grow independently.
#pragma once

namespace s3d::server {

enum RecordRefusalCode : int {
  kNotSignedIn = 100,       // a request before a sign-in
  kNotYours = 101,          // a write or score for another player
  kReadRefused = 102,       // the rules do not let this player read there
  kBadPath = 103,           // not a key path
  kBadValue = 104,          // not JSON, or a member that cannot be a key
  kSignInRefused = 105,     // a token this server did not issue
  kRecordsUnavailable = 106,  // the database failed; try again later
  kBadRecordRequest = 107,  // a name, board or limit out of bounds
  kNoRecords = 108,         // this server keeps no records
};

}  // namespace s3d::server
