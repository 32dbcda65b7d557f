// The configuration block: the whole configuration file, 31332 bytes, held in memory for the run.
//
// Layout, little-endian, nothing aligned:
//   0      int32   current location index (0..31, -1 = none)
//   4      32 location records of 979 bytes each
// The location record is shared byte for byte with every plug-in, which receives a pointer to the
// live record of the connected location.
//
// Text fields are zero-terminated single-byte strings in fixed fields, but a file may hold a field
// without its terminating zero. Read them with FieldText() and write them with SetFieldText(),
// never with strlen/strcpy on the raw array.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace core {

static_assert(std::endian::native == std::endian::little,
              "the configuration block is used in place and is little-endian");

// Offsets and sizes within a location record.
inline constexpr std::size_t kRecNameLock = 0, kRecNameLockSize = 4;
inline constexpr std::size_t kRecType = 4, kRecTypeSize = 1;
inline constexpr std::size_t kRecAutoRate = 5, kRecAutoRateSize = 4;
inline constexpr std::size_t kRecAddressFlags = 9, kRecAddressFlagsSize = 128;
inline constexpr std::size_t kRecName = 137, kRecNameSize = 48;
inline constexpr std::size_t kRecCall = 185, kRecCallSize = 64;
inline constexpr std::size_t kRecInit = 249, kRecInitSize = 128;
inline constexpr std::size_t kRecDial = 377, kRecDialSize = 32;
inline constexpr std::size_t kRecHangup = 409, kRecHangupSize = 128;
inline constexpr std::size_t kRecIpAddress = 537, kRecIpAddressSize = 128;
inline constexpr std::size_t kRecPort = 665, kRecPortSize = 16;
inline constexpr std::size_t kRecTimeout = 681, kRecTimeoutSize = 8;
inline constexpr std::size_t kRecDirectory = 689, kRecDirectorySize = 280;
inline constexpr std::size_t kRecCommParams = 969, kRecCommParamsSize = 10;
inline constexpr std::size_t kLocationRecordSize = 979;

// Offsets within the communication parameters (record offset kRecCommParams + n).
inline constexpr std::size_t kCommBaud = 0;          // "2".."A": 300..57600 bit/s
inline constexpr std::size_t kCommStopBits = 1;      // "1" or "2"
inline constexpr std::size_t kCommTerminal2 = 2;     // passed to the terminal unchanged
inline constexpr std::size_t kCommParity = 3;        // "N", "O", "E"
inline constexpr std::size_t kCommTerminal4 = 4;
inline constexpr std::size_t kCommAddressPlace = 5;  // replaced by the address letter in the packet
inline constexpr std::size_t kCommTerminal6 = 6;
inline constexpr std::size_t kCommTerminal7 = 7;
inline constexpr std::size_t kCommTerminal8 = 8;
inline constexpr std::size_t kCommPort = 9;          // serial port number 1..128 (COMn)

// Offsets and sizes within the configuration block.
inline constexpr std::size_t kCfgCurrentIndex = 0;
inline constexpr std::size_t kCfgLocations = 4;
inline constexpr int kLocationCount = 32;
inline constexpr std::size_t kConfigBlockSize = kCfgLocations + kLocationCount * kLocationRecordSize;

// Connection types.
inline constexpr std::uint8_t kTypeDirect = 1;
inline constexpr std::uint8_t kTypeModem = 2;
inline constexpr std::uint8_t kTypeTcpIp = 3;

// A little-endian signed 32-bit field at any byte offset. The records are used in place, so
// their 32-bit fields are not aligned; this type has no alignment of its own and reads and
// writes through memcpy, so no caller ever holds a misaligned int reference.
struct Int32LE {
    unsigned char bytes[4];

    operator std::int32_t() const {
        std::int32_t v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    Int32LE& operator=(std::int32_t v) {
        std::memcpy(bytes, &v, sizeof v);
        return *this;
    }
};
std::ostream& operator<<(std::ostream& os, const Int32LE& v);

struct CommParams {
    char baud;
    char stopBits;
    char terminal2;
    char parity;
    char terminal4;
    char addressPlace;
    char terminal6;
    char terminal7;
    char terminal8;
    std::uint8_t port;
};

struct LocationRecord {
    Int32LE nameLock;                // 0: made by New, name editable; 1: opened by Edit
    std::uint8_t type;               // kTypeDirect, kTypeModem, kTypeTcpIp
    Int32LE autoRate;                // non-zero: on (direct lines only)
    Int32LE addressFlags[32];        // index order of the address alphabet; non-zero: in use
    char name[kRecNameSize];         // empty: free slot
    char call[kRecCallSize];
    char init[kRecInitSize];
    char dial[kRecDialSize];
    char hangup[kRecHangupSize];
    char ipAddress[kRecIpAddressSize];
    char port[kRecPortSize];
    char timeout[kRecTimeoutSize];
    char directory[kRecDirectorySize];  // ends with the native separator
    CommParams comm;
};

struct ConfigBlock {
    Int32LE currentIndex;
    LocationRecord locations[kLocationCount];
};

static_assert(sizeof(Int32LE) == 4 && alignof(Int32LE) == 1);
static_assert(alignof(ConfigBlock) == 1, "nothing in the block is aligned");
static_assert(sizeof(CommParams) == kRecCommParamsSize);
static_assert(sizeof(LocationRecord) == 979, "a location record is 979 bytes");
static_assert(sizeof(ConfigBlock) == 31332, "the configuration block is 31332 bytes");
static_assert(kConfigBlockSize == 31332);
static_assert(offsetof(LocationRecord, nameLock) == kRecNameLock);
static_assert(offsetof(LocationRecord, type) == kRecType);
static_assert(offsetof(LocationRecord, autoRate) == kRecAutoRate);
static_assert(offsetof(LocationRecord, addressFlags) == kRecAddressFlags);
static_assert(sizeof(LocationRecord::addressFlags) == kRecAddressFlagsSize);
static_assert(offsetof(LocationRecord, name) == kRecName);
static_assert(offsetof(LocationRecord, call) == kRecCall);
static_assert(offsetof(LocationRecord, init) == kRecInit);
static_assert(offsetof(LocationRecord, dial) == kRecDial);
static_assert(offsetof(LocationRecord, hangup) == kRecHangup);
static_assert(offsetof(LocationRecord, ipAddress) == kRecIpAddress);
static_assert(offsetof(LocationRecord, port) == kRecPort);
static_assert(offsetof(LocationRecord, timeout) == kRecTimeout);
static_assert(offsetof(LocationRecord, directory) == kRecDirectory);
static_assert(offsetof(LocationRecord, comm) == kRecCommParams);
static_assert(offsetof(CommParams, baud) == kCommBaud);
static_assert(offsetof(CommParams, stopBits) == kCommStopBits);
static_assert(offsetof(CommParams, parity) == kCommParity);
static_assert(offsetof(CommParams, addressPlace) == kCommAddressPlace);
static_assert(offsetof(CommParams, terminal8) == kCommTerminal8);
static_assert(offsetof(CommParams, port) == kCommPort);
static_assert(offsetof(ConfigBlock, currentIndex) == kCfgCurrentIndex);
static_assert(offsetof(ConfigBlock, locations) == kCfgLocations);

// The text of a field, up to its first zero or its end, whichever comes first.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string_view(field, n);
}

// Stores text into a field, cut to the N-1 characters the field takes, zero-filling the rest.
// Returns false when the text had to be cut.
bool SetFieldText(char* field, std::size_t size, std::string_view text);
template <std::size_t N>
bool SetFieldText(char (&field)[N], std::string_view text) {
    return SetFieldText(field, N, text);
}

// Index (0..31) of the first record whose name equals text exactly (case-sensitive), or -1.
// The empty text finds the first free slot.
int FindLocationByName(const ConfigBlock& block, std::string_view text);

// Fills record with zero bytes and the values of a new location. windowsDirectory is the
// default local directory and should end with the native separator (see DefaultDirectory()).
void InitNewRecord(LocationRecord& record, std::string_view windowsDirectory);

// Takes the first free slot for a new location and gives it the new-record values.
// Returns its index, or -1 when every slot is named.
int NewLocation(ConfigBlock& block, std::string_view windowsDirectory);

// The user's home directory with the native separator appended: the default local directory.
std::string DefaultDirectory();

// Record i of the table (i in 0..31).
inline LocationRecord& LocationAt(ConfigBlock& block, int i) { return block.locations[i]; }
inline const LocationRecord& LocationAt(const ConfigBlock& block, int i) { return block.locations[i]; }

// The address flag of index i (0..31) of a record.
inline bool AddressEnabled(const LocationRecord& record, int i) {
    return i >= 0 && i < 32 && record.addressFlags[i] != 0;
}

}  // namespace core
