// The fitter's messenger: messages queued during a fitter step and posted (or handed on)
// together.  Queued messages belong to the messenger until they are posted, taken or
// cleared.  An atom given with a message only attaches that atom's location to it; no text
// changes.
#pragma once

#include "fmain_recorder.h"
#include "msg.h"

#include <map>
#include <vector>

#define HALVARDT_EXPORT __attribute__((visibility("default")))

class CDB_ATOM_NODE;
class FITCC_ENV;

class HALVARDT_EXPORT FITCC_MSGR
{
public:
    explicit FITCC_MSGR(FITCC_ENV* env);
    ~FITCC_MSGR();
    FITCC_MSGR(const FITCC_MSGR&) = delete;
    FITCC_MSGR& operator=(const FITCC_MSGR&) = delete;

    // Queues the message (null is ignored) with the locations of up to two atoms.
    void add_msg(MSG_POST* message, const CDB_ATOM_NODE* atom = nullptr, const CDB_ATOM_NODE* other = nullptr);
    // Attaches the atom's location to a message that is not queued yet (it keeps it when
    // queued) or already is.
    void add_atom_location_to_msg(MSG_POST* message, const CDB_ATOM_NODE* atom);
    // Makes every queued message a sub-message of `summary`, in order, and queues the summary
    // in their place.  A null summary changes nothing.
    void combine_msgs(MSG_POST* summary);
    // Hands every queued message to the caller (appended to `list`, the caller owns them).
    void take_all_messages(std::vector<MSG_POST*>& list);
    int get_msg_count() const { return static_cast<int>(m_messages.size()); }
    bool is_empty() const { return m_messages.empty(); }
    // Deletes every queued message.
    void clear();
    // Posts the queued messages in order, then forgets them.
    void post();

    // The atom ids attached to a message (queued, or a sub-message of one), in the order they
    // were attached; a message that was posted, cleared or taken has none any more.
    std::vector<int> get_atom_ids(const MSG_POST* message) const;
    const std::vector<MSG_POST*>& get_messages() const { return m_messages; }

private:
    void forget(const MSG_POST* message);

    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
    std::vector<MSG_POST*> m_messages;
    std::map<const MSG_POST*, std::vector<int>> m_atoms;
    FMAIN_LIVE_OBJECT m_live{"FITCC_MSGR"};
};

// Records a call of the framework (pemberlyn_test.h) and gives its scripted answer, else
// `default_result`; the call's scripted messages go to `msgr`, or are posted without one.
HALVARDT_EXPORT int fitcc_record_call(const char* class_name, const char* operation, const std::string& arguments,
                                      FITCC_MSGR* msgr, int default_result = 1);
