/*
 * Stores a sales document as one Timologio row for the head and one Eidh_timologioy row for each
 * line. The head's id comes from the caller, who passes the same id with each line, while a line
 * draws its own number from a counter. Values are bound by position, so a change to a column list
 * must be matched in the order of the values.
 */
#include "database/DocumentWriter.h"

#include "common/Counters.h"
#include "platform/Database.h"
#include "platform/Regional.h"

namespace kiostra {

void InsertDocumentHead(Database& db, const DocumentHead& h)
{
    Params head{
        h.id,      h.stamp, h.type, h.series, h.number, regional::toDbText(h.date), regional::formatTime(h.time),
        h.customer};
    // The statement has 28 columns: 8 before these pairs and 10 after, so vatRows must give
    // exactly five pairs, ordered as the columns are: 0, 4, 8, 16, 36.
    for (const auto& [value, vat] : h.vatRows) {
        head.push_back(value);
        head.push_back(vat);
    }
    head.push_back(h.total);
    head.push_back(h.name);
    head.push_back(h.bringsBack);
    head.push_back(h.dispatch);
    head.push_back(h.destination);
    head.push_back(h.purpose);
    head.push_back(h.drachma);
    head.push_back(h.rate);
    head.push_back(h.user);
    head.push_back(h.payment);
    db.cached("INSERT INTO Timologio (AA, AA_katasthmatos, AA_eisoys_parastatikoy, Shra, Ariumos, Hmeromhnia, Vra,"
              " AA_pelath, Fpa0_olikh_ajia, Fpa0_fpa, Fpa4_olikh_ajia, FPa4_Fpa, Fpa8_Olikh_ajia, Fpa8_Fpa,"
              " Fpa16_Olikh_ajia, Fpa16_Fpa, FPa36_Olikh_ajia, Fpa36_Fpa, Synolikh_ajia, Epvnymia,"
              " Eisagei_sthn_apouhkh, ToposApostolhs, ToposProorismoy, SkoposDiakhnhshs, SynolikhAjiaSeDrx, Isothmia,"
              " Xhrhsths, Ejoflhsh) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
        .bindAll(head)
        .execute();
}

void InsertDocumentLine(Database& db, int64_t documentId, int32_t stamp, const DocumentLine& l)
{
    const int64_t aa = NextCounterValue(db, "Eidh_timologioy");
    // A missing rate or department is bound as an empty Value, which keeps it distinct from a real
    // 0.
    const Value vat = l.vat ? Value(*l.vat) : Value();
    const Value department = l.department ? Value(*l.department) : Value();
    db.cached("INSERT INTO Eidh_timologioy (AA, AA_katasthmatos, AA_timologioy, AA_eidoys, Kvdjios, Perigrafh,"
              " Perigrafh_teyxoys, MonadaMetrhshs, Posothta, fpa, timh_xvris_fpa, AjiaProThsEkptvshs, PosostoEkptvshs,"
              " AjiaEkptvshs, Ajia_meta_thn_ekptvsh, AjiaFPA, Kathgoria_tameiakhs, ajiaSeEyro)"
              " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
        .bindAll({aa, stamp, documentId, l.itemId, l.code, l.description, l.issue, l.unit, l.quantity, vat, l.netPrice,
                  l.gross, l.discountPercent, l.discount, l.net, l.vatValue, department, l.total})
        .execute();
}

} // namespace kiostra
