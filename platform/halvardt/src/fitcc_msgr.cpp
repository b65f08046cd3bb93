/*
 * Collects messages until they are posted, handed to a caller or dropped, with the atom ids each
 * concerns kept in a map keyed by message pointer. The list owns its messages, so posting,
 * clearing or taking it also erases their map entries; a stale entry could otherwise attach to a
 * later message at the same address.
 */
#include "fitcc_msgr.h"

#include "cdb_atom_netlist.h"

FITCC_MSGR::FITCC_MSGR(FITCC_ENV* env) : m_env(env) {}

FITCC_MSGR::~FITCC_MSGR() { clear(); }

void FITCC_MSGR::add_msg(MSG_POST* message, const CDB_ATOM_NODE* atom, const CDB_ATOM_NODE* other)
{
    if (message == nullptr)
        return;
    add_atom_location_to_msg(message, atom);
    add_atom_location_to_msg(message, other);
    m_messages.push_back(message);
}

void FITCC_MSGR::add_atom_location_to_msg(MSG_POST* message, const CDB_ATOM_NODE* atom)
{
    if (message != nullptr && atom != nullptr)
        m_atoms[message].push_back(atom->get_id());
}

// Afterwards the summary is the list's only entry; the atom ids of its sub-messages stay in the
// map under their own pointers.
void FITCC_MSGR::combine_msgs(MSG_POST* summary)
{
    if (summary == nullptr)
        return;
    for (MSG_POST* message : m_messages)
        summary->add_msg(message);
    m_messages.clear();
    m_messages.push_back(summary);
}

void FITCC_MSGR::take_all_messages(std::vector<MSG_POST*>& list)
{
    // The caller owns them now; their attachments go with them.
    for (MSG_POST* message : m_messages)
        forget(message);
    list.insert(list.end(), m_messages.begin(), m_messages.end());
    m_messages.clear();
}

void FITCC_MSGR::clear()
{
    for (MSG_POST* message : m_messages) {
        forget(message);
        delete message;
    }
    m_messages.clear();
}

void FITCC_MSGR::post()
{
    // The list is emptied first, so a message added during posting waits in m_messages instead of
    // disturbing this loop.
    std::vector<MSG_POST*> messages;
    messages.swap(m_messages);
    for (MSG_POST* message : messages) {
        message->post();
        // Reads the sub-messages, so it has to come before the delete.
        forget(message);
        delete message;
    }
}

std::vector<int> FITCC_MSGR::get_atom_ids(const MSG_POST* message) const
{
    const auto found = m_atoms.find(message);
    return found == m_atoms.end() ? std::vector<int>() : found->second;
}

void FITCC_MSGR::forget(const MSG_POST* message)
{
    m_atoms.erase(message);
    for (const MSG_POST* sub : message->get_sub_msgs())
        forget(sub);
}

int fitcc_record_call(const char* class_name, const char* operation, const std::string& arguments, FITCC_MSGR* msgr,
                      int default_result)
{
    std::vector<std::unique_ptr<MSG_POST>> messages;
    const int result = FMAIN_CALL_RECORDER::record(class_name, operation, arguments, default_result, &messages);
    for (std::unique_ptr<MSG_POST>& message : messages) {
        // With a collector the message changes owner; without one it is posted at once and freed
        // with the vector.
        if (msgr != nullptr)
            msgr->add_msg(message.release());
        else
            message->post();
    }
    return result;
}
