// The conversion setup's data model: pages, chains, HEX lists, the rank list and the settings
// forwarded to the file options.
#include "pgmio_ccf.h"

#include "cfg.h"
#include "pgm_chain_element.h"
#include "pgmio_ccf_internal.h"
#include "pgmio_options.h"
#include "vessick_internal_error.h"

#include <algorithm>

// Frees the chain elements this page still holds, except those for which pgmio_ccf_element_has_key
// is true. Those stay allocated and their pointers are left in the chain, so some other holder
// must release them.
CCF_PAGE::~CCF_PAGE()
{
    for (PGMIO_LIST<PGM_CHAIN_ELEMENT*>& chain : m_chains)
    {
        for (std::size_t i = chain.size(); i-- > 0;)
        {
            if (chain[i] != nullptr && !pgmio_ccf_element_has_key(chain[i]))
            {
                delete chain[i];
                // Clearing the slot keeps the chain from holding a pointer to a freed element
                // while the rest of the page is torn down.
                chain[i] = nullptr;
            }
        }
    }
}

// The unnamed parameters are accepted but have no effect. An empty device name is stored as
// "NONE". The options pointer may be null, and the forwarding setters further down then drop their
// value.
PGMIO_CCF::PGMIO_CCF(FIO_PATH output_file, std::string device, PGMIO_FILE_OPTIONS* options, unsigned width,
                     unsigned n_pages, bool, double, double, bool, bool)
    : m_file_options(options), m_width(width), m_n_pages(n_pages), m_output_file(std::move(output_file)),
      m_device(device.empty() ? std::string("NONE") : std::move(device))
{
    // Every slot gets a page up front, whatever n_pages says, so the other methods can index
    // m_pages after a range check without testing for null.
    for (CCF_PAGE*& page : m_pages)
        page = new CCF_PAGE();
    m_no_cpf_limits = cfg_is_on("pgmw_no_cpf_limits", false);
}

PGMIO_CCF::~PGMIO_CCF()
{
    // Deleting a page runs its destructor, which decides which chain elements go with it. The
    // options object is not deleted here.
    for (CCF_PAGE* page : m_pages)
        delete page;
}

// ---- Pages

CCF_PAGE* PGMIO_CCF::page_at(unsigned page) const
{
    page = resolve(page);
    return page <= CCF_PAGE_CMF ? m_pages[page] : nullptr;
}

// Stricter than page_at: the page must also lie below the current page count. All chain access
// passes through here, so lowering the count makes the chains of the upper pages unreachable
// without deleting them.
CCF_PAGE* PGMIO_CCF::user_page(unsigned page) const
{
    page = resolve(page);
    return page < m_n_pages && page <= CCF_PAGE_CMF ? m_pages[page] : nullptr;
}

PGMIO_LIST<PGM_CHAIN_ELEMENT*>* PGMIO_CCF::chain_at(unsigned chain, unsigned page) const
{
    // Two limits apply to the chain number: the page's current width, which set_width changes, and
    // the fixed size of the m_chains array. Null covers both a bad page and a bad chain, and
    // callers turn it into false, zero or an empty result.
    CCF_PAGE* p = user_page(page);
    if (p == nullptr || chain >= p->m_n_chains || chain >= CCF_PAGE::N_CHAINS)
        return nullptr;
    return &p->m_chains[chain];
}

// The arguments run position, chain, page. Null means either that there is no such chain or that
// the position is past its end.
PGM_CHAIN_ELEMENT* PGMIO_CCF::element_at(unsigned p, unsigned c, unsigned g) const
{
    PGMIO_LIST<PGM_CHAIN_ELEMENT*>* chain = chain_at(c, g);
    return chain != nullptr && p < chain->size() ? (*chain)[p] : nullptr;
}

bool PGMIO_CCF::set_width(unsigned width)
{
    // Nothing is changed on a refused width, so the options, this object and the pages keep
    // agreeing.
    if (width < 1 || width > 8)
        return false;
    if (m_file_options != nullptr)
        m_file_options->set_data_width(width);
    m_width = width;
    // All pages take the new width, the CMF page too. Narrowing only hides chains: going from 4 to
    // 2 makes chain_at refuse chains 2 and 3, but their elements stay in place and reappear if the
    // width grows again.
    for (CCF_PAGE* page : m_pages)
        page->m_n_chains = width;
    return true;
}

bool PGMIO_CCF::set_n_pages(unsigned n)
{
    // Zero is accepted, and then user_page finds no page at all. The current page is not moved, so
    // it can end up above the new count.
    if (n > N_USER_PAGES)
        return false;
    m_n_pages = n;
    return true;
}

bool PGMIO_CCF::set_page(unsigned page)
{
    // The limit is the CMF page and not the page count, so a page that is not in use can be made
    // current.
    if (page > CCF_PAGE_CMF)
        return false;
    m_page = page;
    return true;
}

void PGMIO_CCF::set_next_page()
{
    // Without pages the modulo would divide by zero, so the current page stays. With 3 pages, page
    // 2 steps to 0; a current page of 6 steps to 7 % 3 = 1, back inside the count.
    if (m_n_pages != 0)
        m_page = (m_page + 1) % m_n_pages;
}

void PGMIO_CCF::set_prev_page()
{
    m_page = m_page == 0 ? 7 : m_page - 1;
}

bool PGMIO_CCF::set_page_number(unsigned number, unsigned page)
{
    page = resolve(page);
    if (page >= N_USER_PAGES)
        return false;
    // Only numbers 0 to 8 have a flag bit: number 3 sets 0x8, while 12 sets none and is kept in
    // the page table alone. Flags accumulate over calls, but the table holds just the last number
    // given.
    if (number < 9)
        m_pages[page]->m_page_flags |= 1u << number;
    m_page_table[page] = number;
    return true;
}

bool PGMIO_CCF::clr_page_number(unsigned number, unsigned page)
{
    page = resolve(page);
    if (page >= m_n_pages || page > CCF_PAGE_CMF)
        return false;
    // Drops the one flag bit and leaves the page table entry as it was. A number of 9 or more has
    // no bit, so the call succeeds without changing anything.
    if (number < 9)
        m_pages[page]->m_page_flags &= ~(1u << number);
    return true;
}

std::uint32_t PGMIO_CCF::get_page_flags(unsigned page) const
{
    const CCF_PAGE* p = page_at(page);
    return p != nullptr ? p->m_page_flags : 0;
}

std::uint32_t PGMIO_CCF::get_page_table(unsigned page) const
{
    page = resolve(page);
    return page < N_USER_PAGES ? m_page_table[page] : 0;
}

void PGMIO_CCF::set_page_table(std::uint32_t value, unsigned page)
{
    page = resolve(page);
    if (page < N_USER_PAGES)
        m_page_table[page] = value;
}

void PGMIO_CCF::set_start_address(std::uint32_t address, unsigned page)
{
    if (CCF_PAGE* p = page_at(page))
        p->m_start_address = address;
}

void PGMIO_CCF::set_end_address(std::uint32_t address, unsigned page)
{
    if (CCF_PAGE* p = page_at(page))
        p->m_end_address = address;
}

// The page when it is below the page count or the CMF page, else null.
static const CCF_PAGE* answering_page(const PGMIO_CCF& ccf, CCF_PAGE* const* pages, unsigned page)
{
    if (page == PGMIO_CCF::CURRENT_PAGE)
        page = ccf.get_page();
    // The CMF page is let through even when it lies at or above the page count, so its addresses
    // stay readable whatever the number of user pages. Other pages above the count give null, and
    // the getters then return zero or an empty string even if a value was stored.
    if (page > PGMIO_CCF::CCF_PAGE_CMF || (page >= ccf.get_n_pages() && page != PGMIO_CCF::CCF_PAGE_CMF))
        return nullptr;
    return pages[page];
}

std::uint32_t PGMIO_CCF::get_start_address(unsigned page) const
{
    const CCF_PAGE* p = answering_page(*this, m_pages, page);
    return p != nullptr ? p->m_start_address : 0;
}

std::uint32_t PGMIO_CCF::get_end_address(unsigned page) const
{
    const CCF_PAGE* p = answering_page(*this, m_pages, page);
    return p != nullptr ? p->m_end_address : 0;
}

void PGMIO_CCF::set_padding_mask(std::uint8_t mask, unsigned page)
{
    page = resolve(page);
    if (page > CCF_PAGE_CMF)
        return;
    // A page at or above the page count has its mask reset to 0 instead of keeping the caller's
    // value.
    m_pages[page]->m_padding_mask = page < m_n_pages ? mask : 0;
}

std::uint8_t PGMIO_CCF::get_padding_mask(unsigned page) const
{
    const CCF_PAGE* p = answering_page(*this, m_pages, page);
    return p != nullptr ? p->m_padding_mask : 0;
}

void PGMIO_CCF::set_page_user_name(const std::string& name, unsigned page)
{
    if (CCF_PAGE* p = page_at(page))
        p->m_user_name = name;
}

std::string PGMIO_CCF::get_page_user_name(unsigned page) const
{
    const CCF_PAGE* p = answering_page(*this, m_pages, page);
    return p != nullptr ? p->m_user_name : std::string();
}

// ---- Chains

bool PGMIO_CCF::place_element(PGM_CHAIN_ELEMENT* element, unsigned position, unsigned chain, unsigned page)
{
    PGMIO_LIST<PGM_CHAIN_ELEMENT*>* list = chain_at(chain, page);
    // Nothing is ranked unless the list took the element. On false the element is not deleted
    // here, so the caller still has to deal with it.
    if (list == nullptr || !list->add_item(element, position))
        return false;
    const unsigned index = resolve(page);
    // A page is ranked once, however many elements or chains it has: files added to chains 0 and 1
    // of page 0 give a single (2, 0) entry. The flag and the entry must change together, as
    // clear_chain does.
    if (!m_page_in_rank_list[index])
    {
        m_rankings.emplace_back(2u, index);
        m_page_in_rank_list[index] = true;
    }
    return true;
}

bool PGMIO_CCF::add_sof_file(FIO_PATH* path, unsigned position, unsigned chain, unsigned page)
{
    PGMIO_LIST<PGM_CHAIN_ELEMENT*>* list = chain_at(chain, page);
    if (list == nullptr || path == nullptr)
        return false;
    // 0xFFFFFFFF asks for appending. Any other position may be at most the list size, and checking
    // it first avoids building an element that has no place to go.
    if (position != 0xFFFFFFFFu && position > list->size())
        return false;
    auto* element = new PGM_CHAIN_ELEMENT(nullptr);
    element->set_path(*path);
    // Evaluates to true when there are no options, or when the options do not ask for a PPB file.
    element->set_skip_eram_if_necessary(m_file_options == nullptr || !m_file_options->create_ppb_file());
    // The element is created before it is placed, so a failure in either step leaves it outside
    // the chain and it can be deleted at once. After success the chain holds it.
    if (!PGM_CHAIN_ELEMENT::create_chain_element(element, false, nullptr, false, PGMIO_CONFIG_SCHEME(0), false, false)
        || !place_element(element, position, chain, page))
    {
        delete element;
        return false;
    }
    return true;
}

bool PGMIO_CCF::add_chain_element(PGM_CHAIN_ELEMENT* element, unsigned position, unsigned chain, unsigned page)
{
    // A null element is a caller's error and is reported as an internal error, unlike a bad page,
    // chain or position, which gives false.
    if (element == nullptr)
        PGMIO_INTERNAL_ERROR("chain_element != NULL");
    return place_element(element, position, chain, page);
}

unsigned PGMIO_CCF::get_n_sof_files(unsigned chain, unsigned page) const
{
    const PGMIO_LIST<PGM_CHAIN_ELEMENT*>* list = chain_at(chain, page);
    return list != nullptr ? list->n_items() : 0;
}

const FIO_PATH& PGMIO_CCF::get_sof_file(unsigned position, unsigned chain, unsigned page) const
{
    if (const PGM_CHAIN_ELEMENT* element = element_at(position, chain, page))
        return element->get_path();
    // The result is a reference, so a miss needs an object that outlives the call. It is one per
    // thread and reset to an empty path on each miss; callers recognise a miss by the empty path.
    thread_local FIO_PATH sentinel;
    sentinel = FIO_PATH();
    return sentinel;
}

std::vector<PGM_CHAIN_ELEMENT*> PGMIO_CCF::get_device_chain(unsigned chain, unsigned page) const
{
    // Under scheme 6 every chain number answers with chain 0. The other chain methods do not
    // redirect, so get_n_sof_files for chain 1 still looks at chain 1.
    if (m_config_scheme == PGMIO_CONFIG_SCHEME(6))
        chain = 0;
    const PGMIO_LIST<PGM_CHAIN_ELEMENT*>* list = chain_at(chain, page);
    // The vector is a copy of the pointers, not of the elements. It goes stale once clear_chain
    // deletes them.
    return list != nullptr ? std::vector<PGM_CHAIN_ELEMENT*>(list->begin(), list->end())
                           : std::vector<PGM_CHAIN_ELEMENT*>();
}

void PGMIO_CCF::get_device_chain(std::vector<PGM_CHAIN_ELEMENT*>& out, unsigned chain, unsigned page) const
{
    out = get_device_chain(chain, page);
}

bool PGMIO_CCF::del_sof_file(unsigned position, unsigned chain, unsigned page)
{
    PGMIO_LIST<PGM_CHAIN_ELEMENT*>* list = chain_at(chain, page);
    return list != nullptr && list->del_item(position);
}

bool PGMIO_CCF::move_up_sof_files(int first, int count, unsigned chain, unsigned page)
{
    PGMIO_LIST<PGM_CHAIN_ELEMENT*>* list = chain_at(chain, page);
    return list != nullptr && list->move_up(first, count);
}

bool PGMIO_CCF::move_down_sof_files(int first, int count, unsigned chain, unsigned page)
{
    PGMIO_LIST<PGM_CHAIN_ELEMENT*>* list = chain_at(chain, page);
    return list != nullptr && list->move_down(first, count);
}

bool PGMIO_CCF::clear_chain(unsigned chain, unsigned page)
{
    const unsigned index = resolve(page);
    // The index is checked before it is used on the flag array. A page without a rank entry has
    // nothing to clear and gives false.
    if (index > CCF_PAGE_CMF || !m_page_in_rank_list[index])
        return false;
    // Only the elements of the chain being emptied are deleted, so that no chain keeps a
    // deleted element (under fast passive parallel get_device_chain would name chain 0).
    PGMIO_LIST<PGM_CHAIN_ELEMENT*>* list = chain_at(chain, page);
    if (list == nullptr)
        return false;
    for (PGM_CHAIN_ELEMENT* element : *list)
        delete element;
    list->clr_list();
    // Flag and rank entry go together, so that the next element placed on this page ranks it
    // again, at the end of the list.
    m_page_in_rank_list[index] = false;
    const auto it = std::find(m_rankings.begin(), m_rankings.end(), CCF_RANK(2u, index));
    if (it != m_rankings.end())
        m_rankings.erase(it);
    return true;
}

bool PGMIO_CCF::add_cmf_data(unsigned index)
{
    // The CMF page may be ranked only once; a second call is an internal error.
    if (m_page_in_rank_list[CCF_PAGE_CMF])
        PGMIO_INTERNAL_ERROR("!page_in_rank_list[CCF_PAGE_CMF]");
    m_pages[CCF_PAGE_CMF]->m_start_address = 0;
    m_pages[CCF_PAGE_CMF]->m_address_mode = PGMIO_PAGE_ADDRESS_MODE(2);
    // Kind 7 marks the CMF entry, and its second value is the caller's index, not a page number as
    // in the kind 2 entries.
    m_rankings.emplace_back(7u, index);
    m_page_in_rank_list[CCF_PAGE_CMF] = true;
    return true;
}

// ---- HEX lists

bool PGMIO_CCF::add_hex(HEX_FILE_LIST& list, std::uint32_t kind, HEX_FILE* file, unsigned position,
                        std::uint32_t offset)
{
    if (file == nullptr || !list.add_item(*file, position))
        return false;
    if (position < list.size())
        list[position].m_offset = offset;
    // When appending, the real position is known only after the add, as the last item of the list.
    const unsigned landed = position == 0xFFFFFFFFu ? list.n_items() - 1 : position;
    m_rankings.emplace_back(kind, landed);
    // The n-th entry of a list's own kind stands for the n-th file of that list, which is the
    // order the setup file keeps; a file inserted before others moves them up one place.
    if ((kind == 3 || kind == 4) && landed + 1 < list.n_items())
    {
        std::uint32_t next = 0;
        for (CCF_RANK& rank : m_rankings)
            if (rank.first == kind)
                rank.second = next++;
    }
    return true;
}

// Top boot and main block files both rank as kind 0, so a rank entry alone does not tell which of
// the two lists it indexes. Bottom boot files use 3 and HEX files 4.
bool PGMIO_CCF::add_top_boot_file(HEX_FILE* file, unsigned position, std::uint32_t offset)
{
    return add_hex(m_top_boot_files, 0, file, position, offset);
}

bool PGMIO_CCF::add_main_block_file(HEX_FILE* file, unsigned position, std::uint32_t offset)
{
    return add_hex(m_main_block_files, 0, file, position, offset);
}

bool PGMIO_CCF::add_bottom_boot_file(HEX_FILE* file, unsigned position, std::uint32_t offset)
{
    return add_hex(m_bottom_boot_files, 3, file, position, offset);
}

bool PGMIO_CCF::add_hex_file(HEX_FILE* file, unsigned position, std::uint32_t offset)
{
    return add_hex(m_hex_files, 4, file, position, offset);
}

const HEX_FILE& PGMIO_CCF::get_top_boot_file(unsigned index) { return m_top_boot_files.get_item(index); }
HEX_FILE& PGMIO_CCF::get_main_block_file(unsigned index) { return m_main_block_files.get_item(index); }
HEX_FILE& PGMIO_CCF::get_bottom_boot_file(unsigned index) { return m_bottom_boot_files.get_item(index); }
HEX_FILE& PGMIO_CCF::get_hex_file(unsigned index) { return m_hex_files.get_item(index); }

// ---- Rank list

void PGMIO_CCF::reverse_rankings()
{
    // Runs at most once per flag setting, since a second pass would turn the reversed groups back.
    if (m_tcpf_flow)
        return;
    m_tcpf_flow = true;
    m_rankings.reverse();
    std::list<CCF_RANK> front;
    std::list<CCF_RANK> middle;
    std::list<CCF_RANK> back;
    for (const CCF_RANK& rank : m_rankings)
    {
        // Pushing to the front undoes the reversal for kind 0, while the other kinds stay
        // reversed. Example: (2,0) (0,0) (0,1) (3,0) (4,0) becomes (0,0) (0,1) (2,0) (4,0) (3,0).
        if (rank.first == 0)
            front.push_front(rank);
        else if (rank.first == 3 || rank.first == 4)
            back.push_back(rank);
        else
            middle.push_back(rank);
    }
    m_rankings.clear();
    // Splicing moves the nodes without copying; the order of these three calls sets the group
    // order.
    m_rankings.splice(m_rankings.end(), front);
    m_rankings.splice(m_rankings.end(), middle);
    m_rankings.splice(m_rankings.end(), back);
}

// ---- Names and plain values

void PGMIO_CCF::set_device(const std::string& name)
{
    m_device = name;
    if (m_file_options != nullptr)
        m_file_options->set_configuration_eprom(name);
}

std::uint32_t PGMIO_CCF::get_final_cascaded_asc_count()
{
    // Not const, because a stored count outside 1 to 3 is replaced by 1 for good, not just in the
    // answer.
    if (m_final_cascaded_asc_count < 1 || m_final_cascaded_asc_count > 3)
        m_final_cascaded_asc_count = 1;
    return m_final_cascaded_asc_count;
}

void PGMIO_CCF::set_final_cascaded_asc_count(std::uint32_t n)
{
    // An out-of-range count is ignored and the earlier one stays.
    if (n >= 1 && n <= 3)
        m_final_cascaded_asc_count = n;
}

// ---- Forwarded settings

const PGMIO_FILE_OPTIONS& PGMIO_CCF::options_or_default() const
{
    if (m_file_options != nullptr)
        return *m_file_options;
    static const PGMIO_FILE_OPTIONS defaults;
    return defaults;
}

bool PGMIO_CCF::get_zpds_bin() const { return options_or_default().create_zpds_bin_file(); }
void PGMIO_CCF::set_zpds_bin(bool b)
{
    if (m_file_options != nullptr)
        m_file_options->set_create_zpds_bin_file(b);
}
// The options store the opposite sense, counting up, so both getter and setter negate.
bool PGMIO_CCF::get_hex_address_count_down() const { return !options_or_default().hex_address_count_up(); }
void PGMIO_CCF::set_hex_address_count_down(bool b)
{
    if (m_file_options != nullptr)
        m_file_options->set_hex_address_count_up(!b);
}
std::uint32_t PGMIO_CCF::get_hex_start_address() const { return options_or_default().get_hex_start_address(); }
void PGMIO_CCF::set_hex_start_address(std::uint32_t a)
{
    if (m_file_options != nullptr)
        m_file_options->set_hex_start_address(a);
}
double PGMIO_CCF::get_int_clk_freq() const { return options_or_default().get_clock_frequency(); }
void PGMIO_CCF::set_int_clk_freq(std::string text)
{
    if (m_file_options != nullptr)
        m_file_options->set_clock_frequency(std::move(text));
}
double PGMIO_CCF::get_freq_div() const { return options_or_default().get_clock_divisor() + 1.0; }
void PGMIO_CCF::set_freq_div(double d)
{
    // Zero and negative divisors are ignored, and so is NaN, because its comparison is false.
    if (m_file_options != nullptr && d > 0)
        m_file_options->set_clock_divisor(d);
}
void PGMIO_CCF::set_ext_clk(bool b)
{
    if (m_file_options == nullptr)
        return;
    // The two clock options are written as a pair so that exactly one is requested at a time.
    m_file_options->set_use_external_clock(b);
    m_file_options->set_use_internal_clock(!b);
}
bool PGMIO_CCF::get_prog_res() const
{
    return static_cast<bool>(options_or_default().get_option_value(PGMIO_PCF_OPTIONS_ENUM(2)));
}
void PGMIO_CCF::set_prog_res(bool b)
{
    if (m_file_options != nullptr)
        m_file_options->set_prog_res(b);
}
bool PGMIO_CCF::get_low_voltage_eprom() const
{
    return static_cast<bool>(options_or_default().get_option_value(PGMIO_PCF_OPTIONS_ENUM(15)));
}
void PGMIO_CCF::set_low_voltage_eprom(bool b)
{
    if (m_file_options != nullptr)
        m_file_options->set_low_voltage(b);
}
void PGMIO_CCF::set_use_compression(bool b)
{
    if (m_file_options != nullptr)
        m_file_options->set_use_compression(b);
}
PGMIO_CONFIG_SCHEME PGMIO_CCF::get_passive_prog_mode() const { return options_or_default().get_mode(); }
void PGMIO_CCF::set_passive_prog_mode(PGMIO_CONFIG_SCHEME s)
{
    if (m_file_options != nullptr)
        m_file_options->set_mode(s);
    // Kept here even without options, because get_device_chain reads this member to decide whether
    // to redirect to chain 0.
    m_config_scheme = s;
}
std::uint32_t PGMIO_CCF::get_user_code() const
{
    // The option value is read as unsigned long, which can be 64 bits wide, and cut to the low 32
    // bits. The setter widens the same way, so a 32-bit code is passed on whole.
    return static_cast<std::uint32_t>(
        static_cast<unsigned long>(options_or_default().get_option_value(PGMIO_PCF_OPTIONS_ENUM(10))));
}
void PGMIO_CCF::set_user_code(std::uint32_t code)
{
    if (m_file_options != nullptr)
        m_file_options->set_option_value(PGMIO_PCF_OPTIONS_ENUM(10), static_cast<unsigned long>(code));
}
bool PGMIO_CCF::get_auto_inc_user_code() const { return options_or_default().is_increment_jtag_eprom(); }
void PGMIO_CCF::set_auto_inc_user_code(bool b)
{
    if (m_file_options != nullptr)
        m_file_options->set_increment_jtag_eprom(b);
}
bool PGMIO_CCF::use_chksum_as_usercode() const { return options_or_default().get_use_eprom_auto_usercode(); }
void PGMIO_CCF::use_chksum_as_usercode(bool b)
{
    if (m_file_options != nullptr)
        m_file_options->set_use_eprom_auto_usercode(b);
}
