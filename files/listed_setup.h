#pragma once
// A stored setup as an entry of the application's setup list: it answers
// the list's sort keys (class, name = the file name without ".tws", date =
// the modification stamp) and the list dialogs' row texts. An entry made
// with a reader keeps only what the rows show of its setup (kind, stamp,
// frequency range, band, bandwidths) and reads the whole setup from its
// file again when it is asked for it, so that a list of many setups holds
// little more than its rows.
#include <functional>
#include <memory>

#include "core/sorted_item_list.h"
#include "files/setup_entry.h"

class CListedSetup : public CSortedItem, public ISetupEntry {
  public:
    // Reads the whole setup of a listed file; null when it cannot.
    using Reader = std::function<std::unique_ptr<CMeasSetup>(const core::Text& path)>;

    // The setup's file path names the entry. Without a reader the entry
    // keeps the setup; with one it keeps what the rows show and lets the
    // setup go.
    explicit CListedSetup(std::unique_ptr<CMeasSetup> setup, Reader reader = {});
    ~CListedSetup() override;

    // The entry of an item of the setup list; null for other items.
    static CListedSetup* From(CSortedItem* item);
    static ISetupEntry* EntryOf(CSortedItem* item);

    // --- CSortedItem
    uint32_t GetModeId() const override;
    core::Text GetName() const override { return name_; }
    core::Text GetFilePath() const override;
    uint32_t GetDate() const override;

    // --- ISetupEntry
    core::Text GetEntryFileName() const override { return name_; }
    std::time_t GetEntryTime() const override;
    ISetupEntry* GetNextEntry() const override;
    int32_t GetMeasurementClass() const override;
    std::optional<SetupFrequencySpan> GetFrequencySpan() const override;
    const ISetupBand* GetSignalBand() const override;
    std::optional<SetupBandwidths> GetBandwidths() const override;
    core::Text GetInstrumentName() const override;
    core::Text GetMeasurementName() const override;
    core::Text GetMeasurementText() const override;
    int32_t GetMeasurementId() const override;
    CSortedItem* GetListItem() override { return this; }
    // The whole setup, read from its file at the first call when the entry
    // has a reader; null when it cannot be read.
    CMeasSetup* GetSetup() const override;

    // The file name without its folder and without a final ".tws" (compared
    // without regard to case).
    static core::Text NameFromPath(const core::Text& path);
    // Whether a name typed for a setup file is one: not empty, none of
    // \ / : * ? " < > | or control characters, not only dots and blanks.
    static bool IsValidName(const core::Text& name);

  private:
    // The setup an entry without a reader keeps; null for one with a reader.
    const CMeasSetup* Kept() const { return reader_ ? nullptr : setup_.get(); }

    core::Text path_, name_;
    int32_t measurement_class_ = 0, measurement_id_ = 0;
    std::time_t save_time_ = 0;
    std::optional<SetupFrequencySpan> span_;
    const ISetupBand* band_ = nullptr;  // the environment's band
    std::optional<SetupBandwidths> bandwidths_;
    Reader reader_;
    mutable std::unique_ptr<CMeasSetup> setup_;  // null until read
};
