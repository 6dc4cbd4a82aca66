#include "tests/salesreports/SalesReportsFixture.h"

#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "reports/ReportPreviewWindow.h"

namespace kiostra::test {

void SalesReportsTest::SetUp()
{
    install_ = std::make_unique<TempInstall>();
    resetSharedState();
    WriteStoreTemplate(install_->programDir() / "0001.mdb");
    StoreDatabaseFile = "\\0001.mdb";
    db_ = Database::open(install_->programDir() / "0001.mdb");
    db_->execute("INSERT INTO Kathgories_proiontvn (AA, kvdikos, Perigrafh) VALUES (1, '1', 'ΧΑΡΤΙΚΑ'),"
                 " (2, '2', 'ΠΑΙΧΝΙΔΙΑ'), (3, '3', 'ΤΥΠΟΣ')");
    db_->execute("INSERT INTO Kathgories_proiontvn (einaiDiagrameno, AA, kvdikos, Perigrafh) VALUES (8, 4, '8', '8')");
    db_->execute("INSERT INTO Parastatika (einaiDiagrameno, AA, kvdikos, perigrafh, Eisagei_sthn_apouhkh,"
                 " DenMetexeiStoTameio) VALUES (0, 1, 'ΑΠ', 'ΑΠΟΔΕΙΞΗ', 0, 0), (0, 2, 'ΕΠ', 'ΕΠΙΣΤΡΟΦΗ', -1, 0),"
                 " (0, 3, 'ΕΠΡ', 'ΕΠΙΣΤΡΟΦΗ ΠΡΟΜΗΘΕΥΤΗ', 0, -1), (9, 4, '9', '9', 0, 0)");

    catalogueItem(1, "A1", "ΜΟΛΥΒΙ", "ΧΑΡΤΙΚΑ", 3, 1.50, 0.80, 7);
    catalogueItem(2, "B2", "ΤΕΤΡΑΔΙΟ", "ΧΑΡΤΙΚΑ", 3, 2.00, 1.00, -2);
    catalogueItem(3, "C3", "ΜΠΑΛΑ", "ΠΑΙΧΝΙΔΙΑ", 6, 10.00, 6.00, 3);
    // A press item: its own row dated as its delivery note, no catalogue row.
    db_->execute("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, fpa, timh_pvlhshs, posothta, Hmeromhnia_Deltioy,"
                 " EinaiTyposOrZentara, KATHGORIA_PROIONTOS) VALUES (4, 'P1', 'ΕΦΗΜΕΡΙΔΑ', 6, 1.2, 10,"
                 " '2026-12-01 00:00:00', -1, 'ΤΥΠΟΣ')");
    db_->execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES (4, 4, 'P1', 5)");
    purchase(11, "A1", "ΜΟΛΥΒΙ", "ΧΑΡΤΙΚΑ", "2026-12-01", 10, 0.80, 1.50, 3);
    purchase(12, "B2", "ΤΕΤΡΑΔΙΟ", "ΧΑΡΤΙΚΑ", "2026-12-02", 5, 1.00, 2.00, 3);
    purchase(13, "C3", "ΜΠΑΛΑ", "ΠΑΙΧΝΙΔΙΑ", "2026-12-01", 3, 6.00, 10.00, 6);
    purchase(14, "A1", "ΜΟΛΥΒΙ", "ΧΑΡΤΙΚΑ", "2026-12-02", 4, 0.80, 1.50, 3, 5);
    purchase(15, "B2", "ΤΕΤΡΑΔΙΟ", "ΧΑΡΤΙΚΑ", "2026-12-03", 2, 1.00, 2.00, 3, 0, true);

    document(1, 1, "2026-12-01", 13.00, "ΜΑΡΙΑ");
    line(1, 1, 1, "A1", "ΜΟΛΥΒΙ", 2, 3.00);
    line(2, 1, 3, "C3", "ΜΠΑΛΑ", 1, 10.00);
    document(2, 1, "2026-12-01", 2.00, "ΓΙΑΝΝΗΣ", 2); // by card
    line(3, 2, 2, "B2", "ΤΕΤΡΑΔΙΟ", 1, 2.00);
    document(3, 1, "2026-12-02", 7.70, "ΜΑΡΙΑ");
    line(4, 3, 1, "A1", "ΜΟΛΥΒΙ", 1, 1.50);
    line(5, 3, 4, "P1", "ΕΦΗΜΕΡΙΔΑ", 1, 1.20);
    line(6, 3, 0, "X9", "ΧΩΡΙΣ ΕΙΔΟΣ", 1, 5.00); // no item row
    document(4, 2, "2026-12-02", 1.50, "ΜΑΡΙΑ"); // customer return
    line(7, 4, 1, "A1", "ΜΟΛΥΒΙ", 1, 1.50);
    document(5, 3, "2026-12-03", 4.00, "ΓΙΑΝΝΗΣ"); // supplier return
    line(8, 5, 2, "B2", "ΤΕΤΡΑΔΙΟ", 2, 4.00);
    document(6, 1, "2026-12-02", 7.50, "ΜΑΡΙΑ", 0, 7); // deleted
    line(9, 6, 1, "A1", "ΜΟΛΥΒΙ", 5, 7.50);
    document(7, 4, "2026-12-02", 10.00, "ΜΑΡΙΑ"); // of a deleted type
    line(10, 7, 3, "C3", "ΜΠΑΛΑ", 1, 10.00);
    document(8, 1, "2026-12-02", 2.00, "ΓΙΑΝΝΗΣ");
    line(11, 8, 1, "A1", "ΜΟΛΥΒΙ", 3, 4.50, 1); // replaced line
    line(12, 8, 2, "B2", "ΤΕΤΡΑΔΙΟ", 1, 2.00);
    document(9, 1, "2026-12-04", 1.50, "ΜΑΡΙΑ"); // after the period
    line(13, 9, 1, "A1", "ΜΟΛΥΒΙ", 1, 1.50);
}

void SalesReportsTest::TearDown()
{
    window_.reset();
    db_.reset();
    resetSharedState();
    install_.reset();
}

void SalesReportsTest::document(int aa, int type, const char* date, double total, const char* user, int payment,
                                int deleted)
{
    db_->execute("INSERT INTO Timologio (einaiDiagrameno, AA, AA_eisoys_parastatikoy, Hmeromhnia, Synolikh_ajia,"
                 " Xhrhsths, Ejoflhsh) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {deleted, aa, type, std::string(date) + " 00:00:00", total, user, payment});
}

void SalesReportsTest::line(int aa, int document, int item, const char* code, const char* description, int quantity,
                            double value, int deleted)
{
    db_->execute("INSERT INTO Eidh_timologioy (einaiDiagrameno, AA, AA_timologioy, AA_eidoys, Kvdjios, Perigrafh,"
                 " Posothta, ajiaSeEyro) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                 {deleted, aa, document, item, code, description, quantity, value});
}

void SalesReportsTest::catalogueItem(int aa, const char* code, const char* description, const char* category, int vat,
                                     double price, double cost, int stock)
{
    db_->execute("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, fpa, timh_pvlhshs, Hmeromhnia_Deltioy,"
                 " Ajia_ana_temaxio, Ajia_deltioy, KATHGORIA_PROIONTOS) VALUES (?, ?, ?, ?, ?,"
                 " '1800-01-01 00:00:00', ?, ?, ?)",
                 {aa, code, description, vat, price, cost, cost + 0.1, category});
    db_->execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES (?, ?, ?, ?)",
                 {aa, aa, code, stock});
}

void SalesReportsTest::purchase(int aa, const char* code, const char* description, const char* category,
                                const char* date, int pieces, double cost, double price, int vat, int deleted,
                                bool returned)
{
    db_->execute("INSERT INTO Eidos (einaiDiagrameno, AA, Kvdikos, Perigrafh, fpa, timh_pvlhshs, posothta,"
                 " Hmeromhnia_Deltioy, Ajia_ana_temaxio, Ajia_deltioy, KATHGORIA_PROIONTOS, Exei_epistraffei)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {deleted, aa, code, description, vat, price, pieces, std::string(date) + " 00:00:00", cost, cost,
                  category, returned});
}

RecordingPreview& SalesReportsTest::run(const std::string& number, QDate from, QDate to,
                                        std::unique_ptr<RecordingPreview> control)
{
    salesreports::SalesReportInput input;
    input.number = number;
    input.from = from;
    input.to = to;
    input.criteria = criteria_;
    input.prompts = &prompts_;
    PreviewWindowSpec spec = ReportWindowFor(salesreports::SalesReportCatalogue(), input);
    if (!control)
        control = std::make_unique<RecordingPreview>();
    tg_ = control.get();
    window_ = std::make_unique<ReportPreviewWindow>(std::move(spec), std::move(control), messages_);
    return *tg_;
}

std::vector<std::string> SalesReportsTest::rows() const
{
    std::vector<std::string> out;
    for (const RecordedCall& c : tg_->calls)
        if (c.member == "AddTable" && c.args[5] == "true")
            out.push_back((c.textColor == 255 ? "!" : "") + c.args[2] + " @" + c.args[4]);
    return out;
}

std::vector<std::string> SalesReportsTest::texts() const
{
    std::vector<std::string> out;
    for (const RecordedCall& c : tg_->calls)
        if (c.member == "WriteParagraph" || c.member == "WriteText")
            out.push_back(c.args[0]);
    return out;
}

std::vector<std::string> SalesReportsTest::writes() const
{
    std::vector<std::string> out;
    for (const RecordedCall& c : tg_->writes())
        out.push_back(c.text());
    return out;
}

} // namespace kiostra::test
