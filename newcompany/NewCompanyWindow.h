#pragma once
// Brelvo_kentrikh: the new-company utility's only window. It lists the stores of the program
// folder, makes a new period's store from the chosen one and deletes a store.
#include "newcompany/NewCompany.h"
#include "widgets/BusyGuard.h"

#include <QWidget>

#include <filesystem>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kiostra::newcompany {

class NewCompanyWindow : public QWidget {
    Q_OBJECT
public:
    NewCompanyWindow(Messages& messages, std::filesystem::path folder, QWidget* parent = nullptr);

    // GemiseEtaireies: refills the list and clears the new company's boxes.
    void fillCompanies();

    bool busy() const { return hourglass_.busy(); }

signals:
    // Stage and rows of a creation under way, for the progress box (and tests).
    void progressed(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showCompanies(); // the list alone
    void runAction(void (NewCompanyWindow::*action)());
    void createCompany();
    void deleteCompany();
    const CompanyEntry* chosenEntry() const;

    Messages& messages_;
    std::filesystem::path folder_;
    std::vector<CompanyEntry> entries_;
    QListWidget* list_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
    QCheckBox* zeroStock_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* exit_ = nullptr;
    Hourglass hourglass_;
    bool centred_ = false;
    bool filling_ = false;
};

} // namespace kiostra::newcompany
