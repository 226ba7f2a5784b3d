// Saved option profiles: up to four named settings of the option screens,
// most recently used first, kept in ZEFRA.DAT beside the program. The file
// is the table's fixed 1148-byte image and nothing else; reading checks it
// within bounds, writing goes through a work file renamed over the old one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zefra {

namespace platform {
class Dos;
}

constexpr std::size_t kProfileRecordSize = 274;
constexpr std::size_t kProfileFileSize = 1148;
constexpr int kProfileSlots = 4;
// The identification text at the start of the file, NUL-terminated.
inline constexpr std::string_view kProfileFileId = "ZEFRA save options file";

// The text fields of a record, in their order in it.
enum class ProfileText : int {
    kName,
    kFromPath,
    kToPath,
    kDrives,
    kSize,
    kDateFrom,
    kDateTo,
    kAccessFrom,
    kAccessTo,
    kSourceFree,
    kTargetFree,
};
constexpr int kProfileTextCount = 11;

// Where a text field lies in the record, its room (NUL included) and how
// many characters the screens let the user enter.
struct ProfileTextPlace {
    std::size_t offset;
    std::size_t size;
    int entry_width;
};
const ProfileTextPlace& profile_text_place(ProfileText field);

// One option bit: option byte 1 to 5 and its bit.
struct ProfileBit {
    int byte = 1;
    int bit = 0;
};

// The option bits of the screens' toggles.
namespace profile_bits {
constexpr ProfileBit kMove{1, 0};  // off: COPY
constexpr ProfileBit kTest{1, 1};
constexpr ProfileBit kVerify{1, 3};
constexpr ProfileBit kScanDisk{1, 4};
constexpr ProfileBit kScanSubdirs{1, 5};
constexpr ProfileBit kCreateNew{1, 6};
constexpr ProfileBit kCreateAll{1, 7};
constexpr ProfileBit kCreateLastNode{2, 0};
constexpr ProfileBit kMerge{2, 1};
constexpr ProfileBit kSync{2, 2};
constexpr ProfileBit kBackupMarked{2, 3};
constexpr ProfileBit kNotArchived{2, 4};  // no screen field
constexpr ProfileBit kReadOnly{2, 5};
constexpr ProfileBit kHidden{2, 6};
constexpr ProfileBit kSystem{2, 7};
constexpr ProfileBit kNewOnly{3, 0};
constexpr ProfileBit kNewer{3, 1};
constexpr ProfileBit kPause{3, 2};
constexpr ProfileBit kExclude{3, 3};
constexpr ProfileBit kReplace{3, 4};
constexpr ProfileBit kDupsOnly{3, 5};
constexpr ProfileBit kSaveOld{3, 6};
constexpr ProfileBit kListSkipped{3, 7};
constexpr ProfileBit kMarkChanged{4, 0};
constexpr ProfileBit kDateToday{4, 1};
constexpr ProfileBit kEraseDisks{4, 2};
constexpr ProfileBit kEraseLater{4, 3};
constexpr ProfileBit kAppend{4, 4};
constexpr ProfileBit kBestFit{4, 5};
constexpr ProfileBit kNoSharing{4, 6};
constexpr ProfileBit kShareRead{4, 7};
constexpr ProfileBit kShareAll{5, 0};
constexpr ProfileBit kSplit{5, 1};
constexpr ProfileBit kMultiInput{5, 2};
constexpr ProfileBit kSilent{5, 3};
constexpr ProfileBit kAscending{5, 4};
constexpr ProfileBit kDescending{5, 5};
constexpr ProfileBit kInZips{5, 6};
}  // namespace profile_bits

// Option byte offsets inside a record.
constexpr std::size_t kProfileOptionOffset = 269;
constexpr int kProfileOptionBytes = 5;

struct ProfileRecord {
    std::array<std::string, kProfileTextCount> texts{};
    std::array<std::uint8_t, kProfileOptionBytes> options{};

    std::string& text(ProfileText field) { return texts[static_cast<int>(field)]; }
    const std::string& text(ProfileText field) const { return texts[static_cast<int>(field)]; }
    const std::string& name() const { return text(ProfileText::kName); }
    bool bit(ProfileBit b) const;
    void set_bit(ProfileBit b, bool on);

    bool operator==(const ProfileRecord&) const = default;
};

// Zeroes everything but the name.
void clear_profile(ProfileRecord& record);

// The record as its 274 bytes; texts longer than their room are cut to it
// (the screens never enter them so long).
std::array<std::uint8_t, kProfileRecordSize> encode_profile(const ProfileRecord& record);
// The record from 274 bytes; nothing when a text has no terminator inside
// its room or is longer than the screens could have entered.
std::optional<ProfileRecord> decode_profile(const std::uint8_t* bytes);

class ProfileTable {
  public:
    int count() const { return count_; }
    // Slot 0 is the most recently used.
    const ProfileRecord& slot(int index) const { return slots_[static_cast<std::size_t>(index)]; }
    // The slot of a saved profile of that name (exact, case-sensitive), or -1.
    int find(const std::string& name) const;

    // Stores a named profile: one of the same name is replaced and moved to
    // the front, keeping the others' order; a new one goes in front and
    // pushes the least recently used out when four are saved. An unnamed
    // profile is not stored (false).
    bool store(const ProfileRecord& record);

    // The whole file image, and the table from one: nothing unless it is
    // exactly 1148 bytes with the identification text, a count of 0 to 4
    // and sound records in the counted slots.
    std::array<std::uint8_t, kProfileFileSize> encode() const;
    static std::optional<ProfileTable> decode(std::string_view bytes);

  private:
    int count_ = 0;
    std::array<ProfileRecord, kProfileSlots> slots_{};
};

// Outcome of writing the file.
enum class ProfileSave {
    kWritten,
    kNotCreated,   // the work file could not be made: nothing was changed
    kWriteFailed,  // the data did not all reach the disk: the old file stays
};

// ZEFRA.DAT beside the program: its path is the directory of the program's
// DOS path, or the current directory when that path has no drive and root.
class ProfilesFile {
  public:
    // prepare makes the program's directory before the first write.
    ProfilesFile(platform::Dos& dos, std::string_view program_path,
                 std::function<void()> prepare = {});

    const std::string& path() const { return path_; }
    // Reads the file on the first call only; a missing, short, long or
    // damaged file leaves the table empty.
    ProfileTable& load();
    ProfileTable& table() { return table_; }
    ProfileSave save();

  private:
    platform::Dos& dos_;
    std::string path_;
    std::string work_path_;
    std::function<void()> prepare_;
    ProfileTable table_;
    bool loaded_ = false;
};

// The file's path for a program path ("C:\ZEFRA\ZEFRA.EXE" gives
// "C:\ZEFRA\ZEFRA.DAT").
std::string profiles_path(std::string_view program_path);

}  // namespace zefra
