// Debug-link sessions over the simulated target.  The link is one stream: debug-memory writes,
// commands and queued reads start when the stream is free and keep it busy for their transfer
// (and a command for its run on the target); the host's clock moves by each transfer, and
// jumps forward when it waits.  Commands run on the target when they are sent, so a queued
// read takes its data then, and is delivered when the stream reaches it.
#include "kivo2oci.h"

#include "runcorrel_internal_error.h"
#include "runcorrel_target.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// A queued debug-memory read, kept in sending order. It owns the caller's read object, so popping
// or clearing the queue destroys that object, delivered or not.
struct PENDING
{
    std::unique_ptr<PENDING_OCIMEM> read;
    RUNCORREL_TIME ready;         // RUNCORREL_NEVER while a command ahead of it hangs
    // Data as it stood when the read was queued, so later writes to debug memory don't show in it.
    // Behind a hanging command it stays empty until the stop word.
    std::vector<std::uint8_t> bytes;
    bool failed;
};

// A command sent and not yet retired. Entries finish in the order they were sent, because each
// starts only when the stream is free.
struct OUTSTANDING
{
    RUNCORREL_TIME finish;    // RUNCORREL_NEVER while it hangs
    RUNCORREL_TIME deadline;  // RUNCORREL_NEVER without a timeout
    int status;               // the monitor status once it finished
};

// Stops only when sent alone: with parameters before it, 4 is an ordinary command code.
constexpr std::uint32_t STOP_WORD = 4;
// Register id of the program counter, kept outside 0 to 31 so it can't be taken for a general
// register.
constexpr int PC_REGID = 0x40;

}  // namespace

// State of one session. The clock and the stream's free time live in the target and are shared by
// its sessions; the queues and the flags below belong to this session alone.
struct RUNCORREL_LINK
{
    // Kept after close(), so byte order, bus width and jtag_wait still work on a closed session.
    std::shared_ptr<RUNCORREL_TARGET> target;
    std::string cable_request;
    bool has_cable_request = false;
    int device_request = -1;
    int instance_request = -1;
    std::string cable;
    int device = -1;
    int instance = -1;
    bool open = false;
    int locks = 0;

    // Not owned: the description must outlive its selection, since stop() reads its buffer
    // position and a new selection compares the pointer.
    const KIVO2OCI::MONITOR_INFO* monitor = nullptr;
    // Set by a command that failed. Later commands are accepted but not run, and later reads fail,
    // until a monitor is selected again.
    bool trapped = false;
    std::deque<PENDING> pending;
    std::vector<std::uint8_t> spare_bytes;  // storage of a delivered read, for the next one
    std::deque<OUTSTANDING> outstanding;
    // While set, the stream never becomes free: commands are lost and queued reads get no time.
    // The stop word or closing the session clears it.
    bool hung = false;
    // The hanging command is a loop count, so stopping it is its normal end and yields a result.
    bool counting = false;
    RUNCORREL_TIME hang_start = 0;
    bool timed_out = false;
    int status = KIVO2OCI::MONITOR_IDLE;

    // The per-access members reach the target through the raw pointer: the shared pointer's
    // checked accessors cost more than the simulated access itself.
    bool usable() const { return open && target.get() != nullptr && target.get()->halted; }

    // Takes over the status of every command finished by now. Looking at the front alone is enough
    // because finish times don't decrease along the queue.
    void retire()
    {
        while (!outstanding.empty() && outstanding.front().finish <= target->now) {
            status = outstanding.front().status;
            outstanding.pop_front();
        }
    }

    // A queued transfer: it starts when the stream is free; the host spends the transfer time.
    RUNCORREL_TIME queue(std::uint64_t cost)
    {
        // The clock moves by the transfer only, not by the wait for the stream. With now 100, the
        // stream free at 500 and a cost of 10, the transfer ends at 510 but the host goes on at
        // 110.
        const RUNCORREL_TIME start = hung ? RUNCORREL_NEVER : std::max(target->now, target->link_free);
        if (!hung)
            target->link_free = start + cost;
        target->now += cost;
        return start == RUNCORREL_NEVER ? RUNCORREL_NEVER : start + cost;
    }

    // A transfer the host waits for.
    RUNCORREL_TIME sync(std::uint64_t cost)
    {
        // Unlike queue(), this moves the host past everything still on the stream: with now 100,
        // the stream free at 500 and a cost of 10, both become 510 and 500 is returned. The
        // stream's free time must be a real one, which is why the register and memory calls refuse
        // while a command hangs.
        RUNCORREL_TARGET& t = *target.get();
        const RUNCORREL_TIME start = std::max(t.now, t.link_free);
        t.now = t.link_free = start + cost;
        return start;
    }

    void log(RUNCORREL_ACCESS_KIND kind, std::uint32_t address, std::uint32_t length, bool ok,
             const std::uint8_t* data = nullptr, std::size_t bytes = 0, const std::uint32_t* words = nullptr,
             std::size_t word_count = 0)
    {
        RUNCORREL_TARGET& t = *target.get();
        if (t.logs_accesses)
            t.log.add(kind, address, length, ok, t.now, data, bytes, words, word_count);
    }

    void snapshot(PENDING& p)
    {
        // The read's address counts words and the copy is by byte in memory order, hence the
        // factor 4. Byte order is applied only on delivery.
        const unsigned n = p.read->get_byte_count();
        p.bytes.resize(n);
        for (unsigned i = 0; i < n; ++i)
            p.bytes[i] = target->oci_byte(p.read->get_address() * 4 + i);
    }

    // The stop word: every command still running ends now, a counting one with its count.
    void stop(RUNCORREL_TIME at)
    {
        // Commands finished by this time keep their own status; only those still running are cut
        // short.
        for (OUTSTANDING& o : outstanding) {
            if (o.finish <= at)
                continue;
            if (counting && o.finish == RUNCORREL_NEVER) {
                // Loops run since the count began: 2000 microseconds at 50000000 loops per second
                // give 100000. The result goes in the word just below the buffer, which
                // select_custom_monitor ensures lies above the code.
                const std::uint64_t loops = (at - hang_start) * target->timings.loops_per_second / 1000000;
                target->ocimem[monitor->buffer_first - 1] = static_cast<std::uint32_t>(loops);
                o.status = KIVO2OCI::MONITOR_COMPLETED;
            } else {
                o.status = KIVO2OCI::MONITOR_FAILED;
            }
            o.finish = at;
        }
        hung = false;
        counting = false;
        target->link_free = at;
        // This must follow the loop above, so that a read of the result word queued behind a count
        // sees the count. Reads that already had a time took their bytes when queued and only
        // arrive earlier.
        for (PENDING& p : pending)
            if (p.ready > at) {
                if (p.ready == RUNCORREL_NEVER && !p.failed)
                    snapshot(p);
                p.ready = at;
            }
    }

    void drop_all()
    {
        // Destroys the queued reads without delivering them, so their destinations stay as they
        // were.
        pending.clear();
        outstanding.clear();
        hung = false;
        counting = false;
        timed_out = false;
    }
};

// ---------------------------------------------------------------------------------------------
PENDING_OCIMEM::PENDING_OCIMEM(KIVO2OCI* session, unsigned address, unsigned count, unsigned unit_bytes)
    : m_session(session), m_address(address), m_count(count), m_unit_bytes(unit_bytes)
{
}

PENDING_OCIMEM::~PENDING_OCIMEM() = default;

unsigned PENDING_OCIMEM::get_byte_count() const
{
    return m_count * m_unit_bytes;
}

PENDING_OCIMEM_DWORD::PENDING_OCIMEM_DWORD(KIVO2OCI* session, std::uint32_t* destination, unsigned address, unsigned count)
    : PENDING_OCIMEM(session, address, count, 4), m_destination(destination)
{
}

PENDING_OCIMEM_DWORD::~PENDING_OCIMEM_DWORD() = default;

void PENDING_OCIMEM_DWORD::deliver(const std::uint8_t* bytes, bool big_endian)
{
    // Words are built in the target's byte order, so the caller gets host values whatever the
    // processor's endianness.
    for (unsigned i = 0; i < get_count(); ++i)
        m_destination[i] = runcorrel_assemble(bytes + 4 * i, 4, big_endian);
}

PENDING_OCIMEM_BYTE::PENDING_OCIMEM_BYTE(KIVO2OCI* session, std::uint8_t* destination, unsigned address, unsigned count)
    : PENDING_OCIMEM(session, address, count, 1), m_destination(destination)
{
}

PENDING_OCIMEM_BYTE::~PENDING_OCIMEM_BYTE() = default;

void PENDING_OCIMEM_BYTE::deliver(const std::uint8_t* bytes, bool)
{
    // Single bytes are already in memory order, so the endianness doesn't matter.
    std::copy(bytes, bytes + get_count(), m_destination);
}

// ---------------------------------------------------------------------------------------------
KIVO2OCI::KIVO2OCI() : m_link(new RUNCORREL_LINK) {}

KIVO2OCI::~KIVO2OCI()
{
    // Only frees the state. The derived destructor has to close the session first, while the link
    // still exists.
    delete m_link;
}

int KIVO2OCI::get_info(const char*& cable_name, int& device_index, int& instance)
{
    if (!m_link->open)
        return -1;
    // Points into the session's own string: it is valid until the session is opened again or
    // destroyed.
    cable_name = m_link->cable.c_str();
    device_index = m_link->device;
    instance = m_link->instance;
    return 0;
}

bool KIVO2OCI::lock()
{
    if (!m_link->open)
        return false;
    RUNCORREL_TARGET& target = *m_link->target;
    // Scripted failures are used up one per call and leave the lock count alone.
    if (target.lock_failures > 0) {
        --target.lock_failures;
        return false;
    }
    ++m_link->locks;
    return true;
}

void KIVO2OCI::unlock()
{
    // An unlock without a matching lock is ignored, so the count can't wrap or go negative.
    if (m_link->locks > 0)
        --m_link->locks;
}

int KIVO2OCI::close()
{
    if (!m_link->open)
        return 0;
    m_link->drop_all();
    int result = 0;
    // Only the session that holds the processor gives it up and closes the board; a shared session
    // that joined later leaves both alone. The board's result becomes the result of close().
    if (m_link->target->holder == m_link) {
        m_link->target->holder = nullptr;
        result = runcorrel_close_board(*m_link->target);
    }
    m_link->open = false;
    m_link->locks = 0;
    m_link->monitor = nullptr;
    return result;
}

bool KIVO2OCI::get_big_endian()
{
    return m_link->target ? m_link->target->big_endian : false;
}

int KIVO2OCI::get_log2_dwidth()
{
    // Before a first successful open this answers 5, that is 2 to the 5th = 32 bits.
    return m_link->target ? m_link->target->log2_dwidth : 5;
}

int KIVO2OCI::select_custom_monitor(const MONITOR_INFO* monitor)
{
    RUNCORREL_LINK& link = *m_link;
    if (!link.usable() || link.hung || monitor == nullptr)
        return -1;
    RUNCORREL_ASSERT(monitor->code != nullptr && monitor->code_words > 0);
    RUNCORREL_ASSERT(monitor->buffer_first > monitor->code_words && monitor->buffer_first <= monitor->buffer_last);
    RUNCORREL_ASSERT(monitor->buffer_last < OCIMEM_WORDS);
    // The patch works on a copy, so the monitor's own code table stays unpatched and can be
    // selected again with other values.
    std::vector<std::uint32_t> code(monitor->code, monitor->code + monitor->code_words);
    if (monitor->patch != nullptr) {
        const unsigned range = monitor->patch(this, code.data(), monitor->patch_position);
        // The patch returns two numbers packed at bit 12, whose sum must stay within the code. For
        // example 0x2061 gives 97 + 2 = 99, so the code needs at least 99 words.
        RUNCORREL_ASSERT((range & 0xFFF) + (range >> 12) <= monitor->code_words);
    }
    RUNCORREL_TARGET& target = *link.target;
    // The link loads only what debug memory does not hold already: selecting the current monitor
    // again, unpatched or patched alike, moves no word when its code is still in place.
    if (link.monitor != monitor || !std::equal(code.begin(), code.end(), target.ocimem)) {
        std::copy(code.begin(), code.end(), target.ocimem);
        link.queue(target.transfer_cost(code.size()));
    }
    // Logged even when no word had to move, so the log shows each successful selection.
    link.log(RUNCORREL_MONITOR_LOAD, 0, monitor->code_words, true, nullptr, 0, code.data(), code.size());
    link.monitor = monitor;
    link.trapped = false;
    return 0;
}

int KIVO2OCI::send_command(const std::uint32_t* words, unsigned timeout_ms, unsigned count)
{
    // The last of the one to three words is the command, those before it its parameters. A return
    // of 0 means only that the words were accepted; how the command ended shows in the monitor
    // status and in the reads queued after it.
    RUNCORREL_LINK& link = *m_link;
    if (!link.usable() || link.monitor == nullptr || words == nullptr || count < 1 || count > 3)
        return -1;
    RUNCORREL_TARGET& target = *link.target;
    link.retire();
    const std::uint32_t command = words[count - 1];
    const bool stop = count == 1 && command == STOP_WORD;
    link.log(RUNCORREL_COMMAND, 0, count * 4, true, nullptr, 0, words, count);
    const std::uint64_t cost = target.transfer_cost(count);
    if (stop) {
        // The stop word goes past the queue: it takes effect one transfer from now, even if the
        // stream is busy or blocked. When nothing would still be running by then, it changes only
        // the clock.
        const RUNCORREL_TIME at = target.now + cost;
        target.now = at;
        if (link.hung || (!link.outstanding.empty() && link.outstanding.back().finish > at))
            link.stop(at);
        return 0;
    }
    // Numbers every command but the stop word, including those lost or not run below, because
    // scripted hangs are picked by this number.
    const unsigned number = ++target.commands_sent;
    if (link.hung)
        return (target.now += cost), 0;  // the monitor is busy: the command is lost
    const RUNCORREL_TIME start = link.queue(cost);
    // The timeout runs from the command's own start, not from the call: 500 ms on a command
    // starting at 2000 gives a deadline of 502000 microseconds.
    const RUNCORREL_TIME deadline = timeout_ms == 0 ? RUNCORREL_NEVER : start + std::uint64_t(timeout_ms) * 1000;
    // Checked after queueing, so a command the failed monitor ignores still costs its transfer.
    if (link.trapped)
        return 0;
    // A hang is the default outcome: the monitor runs only if no script claims this number.
    // Erasing the number uses that scripted hang up.
    RUNCORREL_MONITOR_RUN run{RUNCORREL_MONITOR_RUN::HANG, start};
    if (target.hanging_commands.erase(number) == 0 && (target.hanging_from == 0 || number < target.hanging_from))
        run = runcorrel_run_monitor(target, *link.monitor, words, count - 1, command, start);
    switch (run.outcome) {
    case RUNCORREL_MONITOR_RUN::DONE:
        // The stream stays busy until the command's end plus its latency, so reads queued now
        // arrive after the result is there.
        target.link_free = run.end + target.command_latency_us;
        link.outstanding.push_back({target.link_free, deadline, MONITOR_COMPLETED});
        break;
    case RUNCORREL_MONITOR_RUN::FAILED:
        // Set at once, though the simulated failure comes later: what is queued from here on is
        // behind the failed command.
        link.trapped = true;
        target.link_free = run.end;
        link.outstanding.push_back({target.link_free, deadline, MONITOR_FAILED});
        break;
    default:
        link.hung = true;
        link.counting = run.outcome == RUNCORREL_MONITOR_RUN::COUNTING;
        link.hang_start = run.end;
        target.link_free = RUNCORREL_NEVER;
        // The failed status is provisional. It counts only once stop() gives the entry a finish
        // time, and a loop count is turned into a completed one there.
        link.outstanding.push_back({RUNCORREL_NEVER, deadline, MONITOR_FAILED});
        break;
    }
    return 0;
}

int KIVO2OCI::write_ocimem(const std::uint32_t* words, unsigned address, unsigned count, bool)
{
    RUNCORREL_LINK& link = *m_link;
    // Testing the address first keeps the subtraction from wrapping. An address at the very end
    // passes only with a count of 0.
    if (!link.usable() || words == nullptr || address > OCIMEM_WORDS || count > OCIMEM_WORDS - address)
        return -1;
    // Memory changes at once although the transfer is queued. Commands already sent have run and
    // queued reads have their bytes, so neither sees the new words, except reads behind a hanging
    // command.
    std::copy(words, words + count, link.target->ocimem + address);
    link.queue(link.target->transfer_cost(count));
    link.log(RUNCORREL_OCIMEM_WRITE, address, count * 4, true);
    return 0;
}

int KIVO2OCI::write_ocimem(const std::uint8_t* bytes, unsigned address, unsigned count, bool)
{
    RUNCORREL_LINK& link = *m_link;
    // The address counts words but the count is in bytes, so the room left is multiplied by 4.
    if (!link.usable() || bytes == nullptr || address > OCIMEM_WORDS || count > (OCIMEM_WORDS - address) * 4)
        return -1;
    for (unsigned i = 0; i < count; ++i)
        link.target->set_oci_byte(address * 4 + i, bytes[i]);
    // A partly filled last word costs a whole one: 5 bytes are charged as (5 + 3) / 4 = 2 words.
    link.queue(link.target->transfer_cost((count + 3) / 4));
    link.log(RUNCORREL_OCIMEM_WRITE, address, count, true);
    return 0;
}

void KIVO2OCI::read_ocimem(PENDING_OCIMEM* read)
{
    // Takes ownership of the read in every case; the caller must not delete it or use it
    // afterwards.
    if (read == nullptr)
        return;
    RUNCORREL_LINK& link = *m_link;
    // Reuses the storage of the last delivered read to save an allocation.
    PENDING p{std::unique_ptr<PENDING_OCIMEM>(read), 0, std::move(link.spare_bytes), false};
    p.bytes.clear();
    const std::uint64_t bytes = read->get_byte_count();
    if (!link.usable() || read->get_address() > OCIMEM_WORDS || bytes > (OCIMEM_WORDS - read->get_address()) * 4ull) {
        // A refused read is still queued on an open session, so that check_pending reports the
        // failure in its turn. On a closed session it is destroyed here and nothing reports it.
        p.failed = true;
        p.ready = link.target ? link.target->now : 0;
        if (link.open)
            link.pending.push_back(std::move(p));
        return;
    }
    p.failed = link.trapped;
    p.ready = link.queue(link.target->transfer_cost((bytes + 3) / 4));
    if (p.ready != RUNCORREL_NEVER)
        link.snapshot(p);
    link.log(RUNCORREL_OCIMEM_READ, read->get_address(), static_cast<std::uint32_t>(bytes), true);
    link.pending.push_back(std::move(p));
}

bool KIVO2OCI::check_pending(bool wait)
{
    RUNCORREL_LINK& link = *m_link;
    if (!link.open)
        return false;
    RUNCORREL_TARGET& target = *link.target;
    bool ok = true;
    // Delivers strictly in queue order. Without waiting, it stops at the first read not yet due
    // and still returns true, so true doesn't mean that the queue is empty.
    while (!link.pending.empty()) {
        PENDING& p = link.pending.front();
        if (p.ready > target.now) {
            if (!wait)
                break;
            // A command ahead of the read whose deadline passes first times the wait out.
            RUNCORREL_TIME deadline = RUNCORREL_NEVER;
            // A deadline matters only if it passes before both the command's finish and the read's
            // arrival. With a finish at 800 and a read due at 900, a deadline of 500 times out,
            // while one of 850 doesn't.
            for (const OUTSTANDING& o : link.outstanding)
                if (o.finish > target.now && o.deadline < std::min(o.finish, p.ready))
                    deadline = std::min(deadline, o.deadline);
            // A read with no arrival time and no deadline ahead of it also counts as a timeout;
            // waiting for it would never end. In either case the read stays queued.
            if (deadline != RUNCORREL_NEVER || p.ready == RUNCORREL_NEVER) {
                // The deadline may already have passed, and the clock must not run backwards.
                if (deadline != RUNCORREL_NEVER)
                    target.now = std::max(target.now, deadline);
                link.timed_out = true;
                link.retire();
                return false;
            }
            target.now = p.ready;
        }
        if (p.failed) {
            // A failed read leaves its destination untouched and doesn't stop the delivery of
            // those behind it.
            ok = false;
        } else {
            target.script_answer(p.bytes.data(), static_cast<std::uint32_t>(p.bytes.size()));
            p.read->deliver(p.bytes.data(), target.big_endian);
        }
        // The storage must be taken before the pop, which destroys the entry and the read object
        // it owns.
        link.spare_bytes = std::move(p.bytes);
        link.pending.pop_front();
    }
    link.retire();
    return ok;
}

const KIVO2OCI::MONITOR_INFO* KIVO2OCI::get_current_monitor() const
{
    return m_link->monitor;
}

int KIVO2OCI::get_command_state() const
{
    RUNCORREL_LINK& link = *m_link;
    if (!link.open)
        return COMMAND_NONE;
    // Retiring first makes the answer fit the current clock. A timeout then outranks the queue and
    // stays reported until set_command_state or close() clears it.
    link.retire();
    if (link.timed_out)
        return COMMAND_TIMED_OUT;
    return link.outstanding.empty() ? COMMAND_NONE : COMMAND_RUNNING;
}

void KIVO2OCI::set_command_state(int state)
{
    // Only the timeout is stored: any other state just clears it, as running or not is worked out
    // from the outstanding commands.
    m_link->timed_out = state == COMMAND_TIMED_OUT;
}

int KIVO2OCI::get_monitor_status() const
{
    if (m_link->open)
        m_link->retire();
    // The status of the last command that finished; one still running doesn't show here.
    return m_link->status;
}

void KIVO2OCI::set_monitor_status(int status)
{
    // Holds only until the next command retires and puts its own status here.
    m_link->status = status;
}

void KIVO2OCI::jtag_wait(unsigned microseconds)
{
    // Moves the host's clock but not the stream, so a running command comes closer to its finish.
    if (m_link->target)
        m_link->target->now += microseconds;
}

// ---------------------------------------------------------------------------------------------
KIVO2DEBUG::KIVO2DEBUG(const char* cable_name, int device_index, int instance)
{
    // Tells a null name, which accepts any cable, from a name that was given but is empty.
    m_link->has_cable_request = cable_name != nullptr;
    if (cable_name != nullptr)
        m_link->cable_request = cable_name;
    m_link->device_request = device_index;
    m_link->instance_request = instance;
}

KIVO2DEBUG::~KIVO2DEBUG()
{
    // Must happen here: the base destructor only deletes the link, and the target would keep
    // pointing to it as its holder.
    close();
}

int KIVO2DEBUG::open_internal(const char*, int& detail, bool shared)
{
    RUNCORREL_LINK& link = *m_link;
    detail = 0;
    if (link.open)
        return 0;
    // The steps below run in a fixed order: find a target or board, use up a scripted answer,
    // match cable, device and instance, then check the holder. Nothing is stored in the session
    // until all have passed.
    std::shared_ptr<RUNCORREL_TARGET> target = runcorrel_target();
    // A board that this call took for the process is let go again when the session is refused.
    const auto refuse = [&target](int result) {
        // A target that another session holds is left alone.
        if (target && target->holder == nullptr)
            runcorrel_release_board(*target);
        return result;
    };
    // A cable name that the installed target does not answer to may name a board.
    if (link.has_cable_request &&
        (!target || !target->board_description.empty() || link.cable_request != target->cable_name)) {
        const int board = runcorrel_open_board(link.cable_request, target);
        if (board == 37) {
            detail = 37;
            return -10;
        }
        if (board != 0) {
            detail = board == -12 ? KIVO2DEBUG_DETAIL_BOARD_OUT_OF_MEMORY : KIVO2DEBUG_DETAIL_BOARD_REFUSED;
            return board;
        }
    }
    if (!target) {
        detail = 37;
        return refuse(-10);
    }
    if (!target->open_answers.empty()) {
        // A scripted result of 0 is used up too, but the ordinary checks below still apply and can
        // refuse the session.
        const auto [result, answer_detail] = target->open_answers.front();
        target->open_answers.pop_front();
        if (result != 0) {
            detail = answer_detail;
            return refuse(result);
        }
    }
    if (link.has_cable_request && link.cable_request != target->cable_name) {
        detail = 37;
        return refuse(-10);
    }
    if (link.device_request != -1 && link.device_request != target->device_index) {
        detail = 256;
        return refuse(-10);
    }
    if (link.instance_request != -1 && link.instance_request != target->instance) {
        detail = 258;
        return refuse(-10);
    }
    // A shared session may join a held processor; the holder stays the one that opened first.
    if (target->holder != nullptr && !shared)
        return refuse(-6);
    link.target = target;
    link.open = true;
    link.cable = target->cable_name;
    link.device = target->device_index;
    link.instance = target->instance;
    if (target->holder == nullptr)
        target->holder = &link;
    link.sync(target->transfer_cost(1));
    return 0;
}

int KIVO2DEBUG::setup()
{
    return m_link->open ? 0 : -1;
}

int KIVO2DEBUG::reset_and_enter_debug_mode()
{
    RUNCORREL_LINK& link = *m_link;
    // Doesn't ask for a halted processor, since this call is what halts it.
    if (!link.open || link.hung)
        return -1;
    RUNCORREL_TARGET& target = *link.target;
    // The transfer is charged before the scripted failure, so a failed reset takes link time as
    // well.
    link.sync(target.transfer_cost(1));
    if (target.reset_failures > 0) {
        --target.reset_failures;
        return -1;
    }
    std::fill(std::begin(target.registers), std::end(target.registers), 0u);
    // Entry 32 is the program counter, so a following start begins at the reset vector.
    target.registers[32] = target.reset_vector;
    target.halted = true;
    ++target.resets;
    return 0;
}

int KIVO2DEBUG::leave_debug_mode()
{
    RUNCORREL_LINK& link = *m_link;
    if (!link.usable() || link.hung)
        return -1;
    link.sync(link.target->transfer_cost(1));
    // From here usable() is false: memory, register and monitor calls fail until the next reset
    // into debug mode.
    link.target->halted = false;
    ++link.target->starts;
    return 0;
}

int KIVO2DEBUG::get_regid(int number, int set)
{
    // Only register set 0 exists here. Number 32 is the program counter and becomes id 0x40.
    if (set != 0 || number < 0 || number > 32)
        return -1;
    return number == 32 ? PC_REGID : number;
}

namespace {

// The inverse of get_regid: id 0x40 gives index 32, while a plain 32 is no valid id and gives -1.
int register_index(int regid)
{
    if (regid == PC_REGID)
        return 32;
    return regid >= 0 && regid < 32 ? regid : -1;
}

}  // namespace

int KIVO2DEBUG::read_register(int regid, std::uint32_t& value, int bits)
{
    RUNCORREL_LINK& link = *m_link;
    const int index = register_index(regid);
    if (!link.usable() || link.hung || index < 0 || bits != 32)
        return -1;
    link.sync(link.target->transfer_cost(1));
    value = link.target->registers[index];
    return 0;
}

int KIVO2DEBUG::write_register(int regid, std::uint32_t value, int bits)
{
    RUNCORREL_LINK& link = *m_link;
    const int index = register_index(regid);
    if (!link.usable() || link.hung || index < 0 || bits != 32)
        return -1;
    link.sync(link.target->transfer_cost(1));
    // A write to register 0 succeeds and costs a transfer but is dropped, so the register keeps
    // its 0 from reset.
    if (index != 0)
        link.target->registers[index] = value;
    return 0;
}

int KIVO2DEBUG::read_memory(std::uint32_t address, void* buffer, std::uint32_t length, std::uint32_t& bytes_read, int)
{
    RUNCORREL_LINK& link = *m_link;
    bytes_read = 0;
    if (!link.usable() || link.hung || (buffer == nullptr && length > 0))
        return -1;
    RUNCORREL_TARGET& target = *link.target.get();
    // Widened to 64 bits before rounding up: in 32 bits, a length of 0xFFFFFFFF plus 3 would wrap
    // to 2 and cost nothing. The access is timed at the start of the transfer.
    const RUNCORREL_TIME at = link.sync(target.transfer_cost((std::uint64_t(length) + 3) / 4));
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const bool ok = target.access(address, bytes, length, false, at, bytes_read);
    // Only the bytes really read are open to scripted changes, and the log, written afterwards,
    // shows what the caller gets.
    target.script_answer(bytes, bytes_read);
    link.log(RUNCORREL_READ, address, length, ok, bytes, bytes_read);
    return ok ? 0 : -1;
}

int KIVO2DEBUG::write_memory(std::uint32_t address, const void* data, std::uint32_t length, int)
{
    RUNCORREL_LINK& link = *m_link;
    if (!link.usable() || link.hung || (data == nullptr && length > 0))
        return -1;
    RUNCORREL_TARGET& target = *link.target.get();
    const RUNCORREL_TIME at = link.sync(target.transfer_cost((std::uint64_t(length) + 3) / 4));
    // The address space takes writable bytes: a copy, on the stack for the usual few words.
    std::uint8_t small[64];
    std::vector<std::uint8_t> large;
    std::uint8_t* bytes = small;
    // Up to 64 bytes use the stack buffer; longer writes allocate.
    if (length > sizeof(small)) {
        large.resize(length);
        bytes = large.data();
    }
    // A null pointer is allowed with length 0, and memcpy must not be given one even for no bytes.
    if (length > 0)
        std::memcpy(bytes, data, length);
    std::uint32_t done = 0;
    const bool ok = target.access(address, bytes, length, true, at, done);
    link.log(RUNCORREL_WRITE, address, length, ok, bytes, length);
    return ok ? 0 : -1;
}
