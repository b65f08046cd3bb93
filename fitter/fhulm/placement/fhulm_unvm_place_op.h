// User-flash block placement.  The QX sub-family's devices carry one user flash block; the
// design's user-flash atom is fixed on its single location.  A design without one gets a dummy
// atom whose inputs are tied to ground, so that the unused block rests in a low-power state; a
// dummy left from an earlier compile is removed once the design brings its own block.  The
// constraints go straight into the design (the placement director does not exist yet).
#pragma once

class CDB_ATOM_NODE;
class FITCC_ENV;
class FITCC_MSGR;

class FHULM_UNVM_PLACE_OP
{
public:
    explicit FHULM_UNVM_PLACE_OP(FITCC_ENV* env, FITCC_MSGR* msgr = nullptr) : m_env(env), m_msgr(msgr) {}
    ~FHULM_UNVM_PLACE_OP();
    FHULM_UNVM_PLACE_OP(const FHULM_UNVM_PLACE_OP&) = delete;
    FHULM_UNVM_PLACE_OP& operator=(const FHULM_UNVM_PLACE_OP&) = delete;

    // The whole step; false (with the messages posted) when the design's block cannot be placed.
    bool work();

    // Removes the marked dummy atoms from the netlist.
    void delete_dummy_atom();
    bool has_multiple_unvm_atoms() const;
    // The dummy atom, inserted and tied off; null when the device is not of the QX sub-family.
    CDB_ATOM_NODE* insert_dummy_unvm_atom();
    // A new dummy atom in no netlist; `extra_ports` adds the two further inputs.
    CDB_ATOM_NODE* create_dummy_unvm_atom(bool extra_ports);
    // Fixes the atom on the block's location; false (messages added) when it cannot.
    bool place_unvm(CDB_ATOM_NODE* atom);

private:
    FITCC_ENV* m_env;
    FITCC_MSGR* m_msgr;
};
