// ADC block placement of the QX sub-family.  Each ADC atom of the design names its block
// through its ADC type (1: the first block, 2: the second) and is fixed on it; a design with
// two atoms for one block is refused.  Every block the design leaves unused gets a dummy ADC
// atom tied to ground and VCC, so that it rests in a low-power state, placed like a design
// atom.  The constraints go to the placement director.
#pragma once

#include <string>

class CDB_ATOM_NODE;
class FITCC_ENV;
class FITCC_MSGR;

class FHULM_QX_ADCBLOCK_PLACE_OP
{
public:
    explicit FHULM_QX_ADCBLOCK_PLACE_OP(FITCC_ENV* env) : m_env(env) {}
    ~FHULM_QX_ADCBLOCK_PLACE_OP();
    FHULM_QX_ADCBLOCK_PLACE_OP(const FHULM_QX_ADCBLOCK_PLACE_OP&) = delete;
    FHULM_QX_ADCBLOCK_PLACE_OP& operator=(const FHULM_QX_ADCBLOCK_PLACE_OP&) = delete;

    // The whole step; false (with the messages posted) when a design atom cannot be placed.
    bool work();

    // Removes the marked dummy atoms from the netlist.
    void delete_dummy_atom();
    // Whether some block has more than one ADC atom.
    bool has_duplicate_adcblock_atoms() const;
    // The dummy atom of that type, inserted and tied off; null when the device is not of the
    // QX sub-family.
    CDB_ATOM_NODE* insert_dummy_adcblock_atom(int adc_type);
    CDB_ATOM_NODE* create_dummy_adcblock_atom(int adc_type);
    // The block of that type (1 or 2): the one with the greatest y for 1, the smallest for 2.
    int select_adcblock_gid(int adc_type) const;
    // Whether the package forbids the location to a design's ADC atom.
    bool is_adcblock_gid_restricted(int gid) const;
    // Fixes the atom on its block; false (messages added) when it cannot.
    bool place_adcblock(CDB_ATOM_NODE* atom, bool is_dummy);

private:
    int get_adcblock_count() const;
    std::string get_atom_path(const CDB_ATOM_NODE* atom) const;

    FITCC_ENV* m_env;
    FITCC_MSGR* m_msgr = nullptr;
};
