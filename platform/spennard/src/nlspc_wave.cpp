/*
 * Keeps waveforms as singly linked lists of time and voltage points and measures how long their
 * swing takes. Points are recycled: a waveform hands its points to a free list, and new ones are
 * taken from there before memory is allocated. A list owns the points linked into it and deletes
 * them when it is destroyed. The slope methods interpolate between neighbours, so they need the
 * points in time order.
 */
#include "nlspc.h"

#include <cmath>

NLSPC_WAVE_POINT_LIST::~NLSPC_WAVE_POINT_LIST()
{
    while (m_head != nullptr) {
        NLSPC_WAVE_POINT_WRAPPER* next = m_head->m_next;
        delete m_head;
        m_head = next;
    }
}

NLSPC_WAVE_POINT_WRAPPER* NLSPC_WAVE_POINT_LIST::new_wrapper()
{
    if (m_head == nullptr)
        return new NLSPC_WAVE_POINT_WRAPPER();
    NLSPC_WAVE_POINT_WRAPPER* point = m_head;
    m_head = point->m_next;
    if (m_head == nullptr)
        m_tail = nullptr;
    --m_count;
    // A recycled point still carries its old link and values, so they are cleared here. The caller
    // owns the point until it pushes it onto a list.
    point->m_next = nullptr;
    point->m_time = 0.0;
    point->m_voltage = 0.0;
    return point;
}

void NLSPC_WAVE_POINT_LIST::push_back_wrapper(NLSPC_WAVE_POINT_WRAPPER* point)
{
    point->m_next = nullptr;
    if (m_tail == nullptr)
        m_head = point;
    else
        m_tail->m_next = point;
    m_tail = point;
    ++m_count;
}

void NLSPC_WAVE_POINT_LIST::free_list(NLSPC_WAVE_POINT_LIST* free)
{
    if (m_head == nullptr || free == this)
        return;
    // The points go in front of the free list's own; their order does not matter there.
    m_tail->m_next = free->m_head;
    if (free->m_tail == nullptr)
        free->m_tail = m_tail;
    free->m_head = m_head;
    free->m_count += m_count;
    m_head = m_tail = nullptr;
    m_count = 0;
}

void NLSPC_WAVE_POINT_LIST::copy(const NLSPC_WAVE_POINT_LIST* source, NLSPC_WAVE_POINT_LIST* free)
{
    if (source == this)
        return;
    // Giving up the old points first lets the loop below take them back; it allocates only once
    // the free list runs dry.
    free_list(free);
    for (const NLSPC_WAVE_POINT_WRAPPER* p = source->m_head; p != nullptr; p = p->m_next) {
        NLSPC_WAVE_POINT_WRAPPER* point = free->new_wrapper();
        point->set(p->m_time, p->m_voltage);
        push_back_wrapper(point);
    }
    m_edge_code = source->m_edge_code;
}

namespace
{

// First time at which the waveform reaches `level` in the direction of its swing, by linear
// interpolation; negative when it never does.
double crossing_time(const NLSPC_WAVE_POINT_WRAPPER* first, double level, bool rising)
{
    const NLSPC_WAVE_POINT_WRAPPER* prev = first;
    if ((rising && prev->get_voltage() >= level) || (!rising && prev->get_voltage() <= level))
        return prev->get_time();
    for (const NLSPC_WAVE_POINT_WRAPPER* p = first->get_next(); p != nullptr; prev = p, p = p->get_next()) {
        const double v0 = prev->get_voltage();
        const double v1 = p->get_voltage();
        if ((rising && v1 >= level) || (!rising && v1 <= level)) {
            const double dv = v1 - v0;
            const double f = dv != 0.0 ? (level - v0) / dv : 1.0;
            return prev->get_time() + f * (p->get_time() - prev->get_time());
        }
    }
    return -1.0;
}

}  // namespace

double NLSPC_WAVE_POINT_LIST::get_slope_in_s_10_to_90() const
{
    if (m_count < 2)
        return 0.0;
    const double v0 = m_head->m_voltage;
    const double v1 = m_tail->m_voltage;
    const double swing = v1 - v0;
    if (swing == 0.0 || !std::isfinite(swing))
        return 0.0;
    const bool rising = swing > 0.0;
    // For 0 V to 1 V over 100 ps, the levels 0.1 V and 0.9 V are met at 10 ps and 90 ps, which
    // gives 80 ps.
    const double t10 = crossing_time(m_head, v0 + 0.1 * swing, rising);
    const double t90 = crossing_time(m_head, v0 + 0.9 * swing, rising);
    if (t10 < 0.0 || t90 < 0.0)
        return 0.0;
    return t90 - t10;
}

double NLSPC_WAVE_POINT_LIST::get_slope_in_s() const
{
    // The 10-90 % span is 0.8 of the swing, so 80 ps there becomes 100 ps for all of it.
    return get_slope_in_s_10_to_90() / 0.8;
}
