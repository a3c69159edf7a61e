#pragma once
// The texts the setup list dialogs show of a stored setup: its frequency
// range, its summary line, its time stamps and its file size.
#include <cstdint>
#include <ctime>
#include <optional>

#include "core/text.h"
#include "files/setup_entry.h"

namespace setup_texts {

// Start "-" stop, six decimals each, in the unit of each one's size: the
// stop with its unit, the start with its own where it differs
// ("325.000000 MHz-3.600000 GHz"); empty without a range.
core::Text FrequencyText(const std::optional<SetupFrequencySpan>& span);
// "12:05AM/10-Dec-2026": the local time on a 12-hour clock, then the date.
core::Text FormatTimeStamp(std::time_t time);
// "01:07:09 PM 12/08/2026": the local time on a 12-hour clock with its
// morning or afternoon text, then month/day/year as the clock shows dates.
core::Text FormatDateTime(std::time_t time);
// "%d bytes" below 1,023 bytes, "%.1f Kbytes" below 1,048,575, else
// "%.1f Mbytes". `whole` divides in whole numbers (the decimal is then 0).
core::Text FormatSize(uint64_t bytes, bool whole);

// The resolution (0..8) and video (0..10) bandwidth texts; empty for an
// index outside its table.
core::Text RbwText(uint32_t index);
core::Text VbwText(uint32_t index);

// The summary of an entry by its class: the band's name or the frequency
// text (network analyzer); that text with ", RBW: " and ", VBW: " and the
// bandwidth texts (spectrum analyzer); nothing (power meter, other).
core::Text VnaSummary(const ISetupEntry& entry);
core::Text SpecAnSummary(const ISetupEntry& entry);
core::Text Summary(const ISetupEntry& entry);

}  // namespace setup_texts
