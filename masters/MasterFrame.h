#pragma once
// The frame the five master-file windows share: the list of live rows on the left, the entry
// boxes on the right, the buttons below; loading a row by click (preview) and double click
// (chosen for modify/delete), the busy guard, F10/F12/Enter, the copy permit flag.
// The windows only say how their rows map to boxes; the work is done by the functions of
// their logic files.
#include "common/WindowContext.h"
#include "masters/MasterLogic.h"

#include "widgets/BusyGuard.h"

#include <QDialog>

#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kiostra::masters {

// Buttons Command1(0) .. Command1(5) of a master-file window: what each one runs.
namespace masterCmd {
inline constexpr int Insert = 0, Modify = 1, Delete = 2, Exit = 3, Clear = 4, Extra = 5;
}

class MasterFileWindow : public QDialog {
    Q_OBJECT
public:
    // When the buttons write the registry value FileCopyPermit.
    enum class CopyPermit { Never, ZeroThenOne, OneAfter };

    ~MasterFileWindow() override;

    bool isBusy() const { return hourglass_.busy(); }
    QListWidget* list() const { return list_; }
    QLineEdit* text(int index) const;
    QPushButton* command(int index) const;
    Database* database() const { return db_.get(); }

    // The row the boxes were last loaded from (modify and delete act on it), 0 when none.
    int64_t loadedId() const { return loadedId_; }

    // Shows the window modally; a window whose store could not be opened returns at once.
    int exec() override;

protected:
    MasterFileWindow(const WindowContext& context, Messages& messages, QWidget* parent, CopyPermit permit);

    // Building the window (called by the constructors of the windows).
    void setListCaption(const QString& caption);
    // A column heading between the caption and the list, in the list's fixed-width font.
    QLabel* setListHeading(const QString& heading);
    void setBoxFrameCaption(const QString& caption);
    QLineEdit* addBox(int index, const QString& caption, int maxLength, bool rightAligned = false, int row = -1);
    // A box placed by the window itself (inside a frame of its own).
    void registerBox(int index, QLineEdit* box);
    QCheckBox* addCheck(int index, const QString& caption);
    QComboBox* addCombo(int index, const QString& caption);
    QPushButton* addButton(int index, const QString& caption, bool visible = true);
    // The list is as wide as an entry of this many characters, the longest its fields make.
    void setListEntryLength(int characters);
    QGroupBox* boxFrame() const { return frame1_; }
    QGridLayout* boxGrid() const { return grid_; }
    // Opens the store database and reads the caption; call at the end of the constructor.
    void loadWindow(const char* iniSection, const char* defaultCaption, bool centre);

    // Per window.
    virtual std::vector<ListEntry> listEntries(Database& db) = 0;
    virtual void loadRow(Database& db, int64_t id, bool chosen) = 0;
    virtual void insertAction() = 0;
    virtual void modifyAction() = 0;
    virtual void deleteAction() = 0;
    virtual void squareAction() {}
    virtual void extraAction() {}

    // Shared steps.
    void refillList();
    void setChosen(bool chosen);    // modify and delete enabled or not
    int64_t currentEntryId() const; // the list's current entry, 0 when the list is empty
    Messages& messages() const { return messages_; }
    const WindowContext& context() const { return context_; }
    void focusBox(int index);
    void afterSuccess(Outcome outcome); // Done: the window's clear

    virtual void clearForm() = 0;
    // The box the focus goes to when the window opens: the first one to type in.
    virtual int firstBox() const { return 1; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onButton(int index);
    void runButton(int index);
    void onListEvent(QListWidgetItem* item, bool chosen);

    Messages& messages_;
    const WindowContext& context_;
    CopyPermit permit_;
    Hourglass hourglass_;
    int64_t loadedId_ = 0;
    int nextRow_ = 0;
    bool sizeFixed_ = false;
    bool storeUnopened_ = false; // the load failed to open the store and told the user
    std::unique_ptr<Database> db_;
    QListWidget* list_ = nullptr;
    QLabel* listCaption_ = nullptr;
    QGroupBox* frame0_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    std::map<int, QLineEdit*> texts_;
    std::map<int, QPushButton*> commands_;
};

// Sets the copy permit flag that outside programs read.
void writeFileCopyPermit(bool permit);

} // namespace kiostra::masters
