#pragma once
// A stored setup as an entry of the application's setup list: it answers
// the list's sort keys (class, name = the file name without ".tws", date =
// the modification stamp) and the list dialogs' row texts. An entry of a
// folder's listing keeps only what the rows show of its setup (file name,
// kind, stamp, frequency range, band, bandwidths) and reads the whole setup
// from its file again when it is asked for it, so that a list of many
// setups holds little more than its rows.
#include <functional>
#include <memory>
#include <string>

#include "core/app_commands.h"
#include "core/sorted_item_list.h"
#include "files/setup_entry.h"

class CListedSetup : public CSortedItem, public ISetupEntry {
  public:
    // What the entries of one folder's listing share: the folder's
    // instrument path and how the whole setup of one of its files is read
    // (null when it cannot).
    struct Listing {
        core::Text folder;
        std::function<std::unique_ptr<CMeasSetup>(const core::Text& path)> read;
    };

    // The setup's file path names the entry. Without a listing the entry
    // keeps the setup; in one it keeps what the rows show and lets the setup
    // go.
    explicit CListedSetup(std::unique_ptr<CMeasSetup> setup,
                          std::shared_ptr<const Listing> listing = {});
    ~CListedSetup() override;

    // The entry of an item of the setup list; null for other items.
    static CListedSetup* From(CSortedItem* item);
    static ISetupEntry* EntryOf(CSortedItem* item);

    // --- CSortedItem
    uint32_t GetModeId() const override;
    core::Text GetName() const override;
    core::Text GetFilePath() const override;
    uint32_t GetDate() const override;

    // --- ISetupEntry
    core::Text GetEntryFileName() const override;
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
    // The setup an entry without a listing keeps; null for one in a listing.
    const CMeasSetup* Kept() const { return listing_ ? nullptr : setup_.get(); }

    std::shared_ptr<const Listing> listing_;
    // The file's name when it lies in the listing's folder, else its path
    // (UTF-8: most names are then held without a block of their own).
    std::string file_;
    bool in_folder_ = false;
    int32_t measurement_class_ = 0, measurement_id_ = 0;
    std::time_t save_time_ = 0;
    std::optional<SetupFrequencySpan> span_;
    const ISetupBand* band_ = nullptr;  // the environment's band
    std::optional<SetupBandwidths> bandwidths_;
    mutable std::unique_ptr<CMeasSetup> setup_;  // null until read
};

// The values a recall of the item needs (its class, measurement, file and
// name), taken now; null for no item.
std::unique_ptr<SetupRecall> SetupRecallOf(CSortedItem* item);
// Posts the recall of the item to `window` (the main frame); false when
// there is no item or the window has gone.
bool PostSetupRecall(plat::CWnd* window, CSortedItem* item);
