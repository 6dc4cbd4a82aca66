/*
 * Turns list queries into entries, stops a window's checks at the first failure, and runs an edit
 * so that exceptions end as a message and an Outcome. seekRow reports a missing row by throwing,
 * so inside a body given to runGuarded it becomes a message picked by error number. Nothing is
 * kept between calls: the database and the messages come from the caller.
 */
#include "masters/MasterLogic.h"

#include "common/Counters.h"
#include "platform/Recordset.h"
#include "platform/Regional.h"

#include <chrono>
#include <thread>

namespace kiostra::masters {

std::vector<ListEntry> readList(Database& db, std::string_view sql, const Params& params)
{
    std::vector<ListEntry> out;
    Statement st = db.prepare(sql);
    st.bindAll(params);
    while (st.step())
        out.push_back({st.column(0).toText(), st.column(1).toInt64()});
    return out;
}

MessageRequest box(std::string text, std::string title, MsgIcon icon, MsgButtons buttons)
{
    MessageRequest r;
    r.text = std::move(text);
    r.title = std::move(title);
    r.icon = icon;
    r.buttons = buttons;
    return r;
}

bool firstFailure(Messages& messages, std::initializer_list<CheckStep> steps)
{
    // The caller's list is built before this loop runs, so every `failed` is already evaluated; a
    // later condition can't rely on an earlier check having passed.
    for (const CheckStep& s : steps) {
        if (s.failed) {
            messages.show(s.box);
            return false;
        }
    }
    return true;
}

Outcome runGuarded(Messages& messages, const ActionErrors& errors, const std::function<void()>& body)
{
    // A short-lived lock of another user of the file clears within seconds; beyond that the
    // user gets the error instead of a frozen window.
    constexpr int kAttempts = 10;
    for (int attempt = 1;; ++attempt) {
        int number = 0;
        try {
            body();
            return Outcome::Done;
        } catch (const DbError& e) {
            number = e.number();
        } catch (const regional::VbError& e) {
            number = e.number();
        } catch (const std::exception&) {
            number = dberr::General;
        }
        bool lock = number == dberr::FileInUse || number == dberr::PathFileAccess;
        // Tries 1 to 9 pause 200 ms and run the body again from its start; the tenth falls through
        // to the message, after at most 1.8 seconds of pauses.
        if (lock && errors.retryLocks && attempt < kAttempts) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            continue;
        }
        if (number == dberr::DuplicateKey && errors.duplicate)
            messages.show(*errors.duplicate);
        else if (errors.other)
            messages.show(errors.other(number));
        return Outcome::Failed;
    }
}

std::unique_ptr<Recordset> seekRow(Database& db, std::string_view table, std::string_view index, int64_t id)
{
    auto rs = db.openTable(table);
    rs->setIndex(index);
    rs->seek("=", {Value(id)});
    if (rs->noMatch())
        throw DbError(dberr::NoCurrentRecord, "no current record");
    return rs;
}

int32_t drawCounter(Database& db, std::string_view counter)
{
    return NextCounterValue(db, counter);
}

std::optional<int64_t> settingAsNumber(std::string_view text)
{
    auto v = regional::parseNumber(text);
    // The cast drops the fraction, so 12.5 becomes 12, differs and gives nothing, while 12 passes.
    if (!v || *v != double(int64_t(*v)))
        return std::nullopt;
    return int64_t(*v);
}

} // namespace kiostra::masters
