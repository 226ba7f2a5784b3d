#include "menu/profiles.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"

namespace zefra {
namespace {

constexpr std::size_t kIdSize = 50;
constexpr std::size_t kCountOffset = 50;
constexpr std::size_t kSlotsOffset = 52;

constexpr std::array<ProfileTextPlace, kProfileTextCount> kTextPlaces = {{
    {0, 59, 8},     // name
    {59, 67, 55},   // From Path
    {126, 67, 55},  // To Path
    {193, 10, 9},   // drive letters
    {203, 10, 9},   // size selection
    {213, 9, 8},    // date, from
    {222, 9, 8},    // date, to
    {231, 9, 8},    // last accessed, from
    {240, 9, 8},    // last accessed, to
    {249, 10, 9},   // source free space limit
    {259, 10, 9},   // target free space limit
}};

std::string directory_of(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace

const ProfileTextPlace& profile_text_place(ProfileText field) {
    return kTextPlaces[static_cast<std::size_t>(field)];
}

bool ProfileRecord::bit(ProfileBit b) const {
    return (options[static_cast<std::size_t>(b.byte - 1)] >> b.bit & 1) != 0;
}

void ProfileRecord::set_bit(ProfileBit b, bool on) {
    std::uint8_t& byte = options[static_cast<std::size_t>(b.byte - 1)];
    const auto mask = static_cast<std::uint8_t>(1u << b.bit);
    byte = static_cast<std::uint8_t>(on ? byte | mask : byte & ~mask);
}

void clear_profile(ProfileRecord& record) {
    const std::string name = record.name();
    record = ProfileRecord{};
    record.text(ProfileText::kName) = name;
}

std::array<std::uint8_t, kProfileRecordSize> encode_profile(const ProfileRecord& record) {
    std::array<std::uint8_t, kProfileRecordSize> bytes{};
    for (int i = 0; i < kProfileTextCount; ++i) {
        const ProfileTextPlace& place = kTextPlaces[static_cast<std::size_t>(i)];
        const std::string& text = record.texts[static_cast<std::size_t>(i)];
        // One byte of the room stays for the terminator.
        const std::size_t n = std::min(text.size(), place.size - 1);
        std::memcpy(bytes.data() + place.offset, text.data(), n);
    }
    std::copy(record.options.begin(), record.options.end(), bytes.begin() + kProfileOptionOffset);
    return bytes;
}

std::optional<ProfileRecord> decode_profile(const std::uint8_t* bytes) {
    ProfileRecord record;
    for (int i = 0; i < kProfileTextCount; ++i) {
        const ProfileTextPlace& place = kTextPlaces[static_cast<std::size_t>(i)];
        const char* start = reinterpret_cast<const char*>(bytes + place.offset);
        const std::size_t length = strnlen(start, place.size);
        // A text without its terminator would run into the next field; one
        // longer than its screen field would be cut by the next edit, and a
        // cut path names another directory.
        if (length == place.size) return std::nullopt;
        if (length > static_cast<std::size_t>(place.entry_width)) return std::nullopt;
        record.texts[static_cast<std::size_t>(i)].assign(start, length);
    }
    std::copy_n(bytes + kProfileOptionOffset, kProfileOptionBytes, record.options.begin());
    return record;
}

int ProfileTable::find(const std::string& name) const {
    for (int i = 0; i < count_; ++i)
        if (slots_[static_cast<std::size_t>(i)].name() == name) return i;
    return -1;
}

bool ProfileTable::store(const ProfileRecord& record) {
    if (record.name().empty()) return false;
    int k = find(record.name());
    if (k >= 0) {
        slots_[static_cast<std::size_t>(k)] = record;
        // Exchanged forward one place at a time, so the others keep their order.
        for (; k > 0; --k)
            std::swap(slots_[static_cast<std::size_t>(k)], slots_[static_cast<std::size_t>(k - 1)]);
        return true;
    }
    for (int i = std::min(count_, kProfileSlots - 1); i > 0; --i)
        slots_[static_cast<std::size_t>(i)] = slots_[static_cast<std::size_t>(i - 1)];
    slots_[0] = record;
    if (count_ < kProfileSlots) ++count_;
    return true;
}

std::array<std::uint8_t, kProfileFileSize> ProfileTable::encode() const {
    std::array<std::uint8_t, kProfileFileSize> bytes{};
    std::copy(kProfileFileId.begin(), kProfileFileId.end(), bytes.begin());
    bytes[kCountOffset] = static_cast<std::uint8_t>(count_ & 0xFF);
    bytes[kCountOffset + 1] = static_cast<std::uint8_t>(count_ >> 8);
    for (int i = 0; i < kProfileSlots; ++i) {
        // Slots past the count hold no profile: zeros, as a new table has.
        if (i >= count_) continue;
        const auto record = encode_profile(slots_[static_cast<std::size_t>(i)]);
        std::copy(record.begin(), record.end(),
                  bytes.begin() + kSlotsOffset + static_cast<std::size_t>(i) * kProfileRecordSize);
    }
    return bytes;
}

std::optional<ProfileTable> ProfileTable::decode(std::string_view bytes) {
    if (bytes.size() != kProfileFileSize) return std::nullopt;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The identification text with its terminator; what follows it in its
    // 50 bytes is not looked at.
    static_assert(kProfileFileId.size() < kIdSize);
    if (std::memcmp(data, kProfileFileId.data(), kProfileFileId.size()) != 0 ||
        data[kProfileFileId.size()] != 0)
        return std::nullopt;
    const int count = data[kCountOffset] | data[kCountOffset + 1] << 8;
    if (count > kProfileSlots) return std::nullopt;
    ProfileTable table;
    table.count_ = count;
    for (int i = 0; i < count; ++i) {
        auto record =
            decode_profile(data + kSlotsOffset + static_cast<std::size_t>(i) * kProfileRecordSize);
        if (!record) return std::nullopt;
        table.slots_[static_cast<std::size_t>(i)] = std::move(*record);
    }
    return table;
}

std::string profiles_path(std::string_view program_path) {
    const bool rooted =
        program_path.size() >= 3 && program_path[1] == ':' && program_path[2] == '\\';
    return (rooted ? directory_of(program_path) : std::string()) + "ZEFRA.DAT";
}

ProfilesFile::ProfilesFile(platform::Dos& dos, std::string_view program_path,
                           std::function<void()> prepare)
    : dos_(dos), path_(profiles_path(program_path)), prepare_(std::move(prepare)) {
    work_path_ = path_.substr(0, path_.size() - 3) + "$$$";
}

ProfileTable& ProfilesFile::load() {
    if (loaded_) return table_;
    loaded_ = true;
    auto file = dos_.open(path_, platform::OpenMode::kRead);
    if (!file.ok()) return table_;
    // One byte more than the table: a longer file is as foreign as a short one.
    std::string bytes(kProfileFileSize + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        auto read = file.value()->read(bytes.data() + got, bytes.size() - got);
        if (!read.ok() || read.value() == 0) break;
        got += read.value();
    }
    (void)file.value()->close();
    bytes.resize(got);
    if (auto table = ProfileTable::decode(bytes)) table_ = std::move(*table);
    return table_;
}

ProfileSave ProfilesFile::save() {
    if (prepare_) prepare_();
    auto file = dos_.create(work_path_);
    if (!file.ok()) return ProfileSave::kNotCreated;
    const auto bytes = table_.encode();
    std::size_t put = 0;
    bool ok = true;
    while (ok && put < bytes.size()) {
        auto wrote = file.value()->write(bytes.data() + put, bytes.size() - put);
        ok = wrote.ok() && wrote.value() > 0;
        if (ok) put += wrote.value();
    }
    // A full disk may first show at close; only a whole table replaces the old one.
    ok = file.value()->close().ok() && ok;
    file.value().reset();
    if (ok) ok = dos_.replace(work_path_, path_).ok();
    if (!ok) {
        (void)dos_.remove(work_path_);
        return ProfileSave::kWriteFailed;
    }
    return ProfileSave::kWritten;
}

}  // namespace zefra
