// CopyState: the copy engine's run-wide state, the copy buffer and the
// counters of split output and input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "copy/target_output.h"
#include "platform/dos/dos.h"

namespace zefra {

// The largest single read: what the user sees as one step of progress and,
// with split output, the unit a part is filled by.
constexpr std::size_t kChunkSize = 65456;

struct CopyState {
    explicit CopyState(platform::Dos& dos) : target(dos) {}

    // The copy buffer, obtained once per run; left unfilled, so only the
    // pages the data reaches are ever touched.
    std::unique_ptr<unsigned char[]> buffer;
    std::size_t chunk_size = 0;              // kChunkSize once the buffer exists
    std::size_t request_size = 0;            // size of the next read (reduced at a split point)
    std::unique_ptr<platform::File> source;  // the open source of the current copy
    TargetOutput target;                     // the open target of the current copy
    char progress_shown = ' ';  // ' ' progress field blank, 'x' once a full chunk was read
    // The source of the last copy as it was opened, and the bytes read
    // from it: a move checks them before it removes the source.
    std::uint64_t source_bytes_read = 0;
    std::optional<platform::ExactTime> source_exact_time;
    std::pair<std::uint16_t, std::uint16_t> source_stamp{0, 0};

    // Split output and input, set and counted by the split routines.
    std::uint64_t split_countdown = 0;  // bytes the current part may still take; 0 none pending
    bool split_output = false;          // the target is written as numbered parts
    int output_part = 0;                // part being written, 1..9
    int part_names_made = 0;            // part names generated for this file
    char saved_ext_char = 0;            // extension character replaced by the part digit
    char restored_ext_char = 0;         // character put back when a split input is rejoined
    int split_input_counter = 0;        // 0 not a split input; else 1 + parts already read
    bool any_split_joined = false;      // kept for the run once a split input was read
    // Full paths of every split part read this run: later parts met by the
    // scan are not copied again on their own.
    std::set<std::string> joined_parts;
};

}  // namespace zefra
