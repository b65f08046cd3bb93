#include "fitcc_lab_rule.h"

namespace {

const FITCC_LAB_RULE* s_lab_rule = nullptr;

}  // namespace

FITCC_LAB_RULE::~FITCC_LAB_RULE() = default;

std::string FITCC_LAB_RULE::signature(const FITCC_DESIGN&, int atom_id) const { return "#" + std::to_string(atom_id); }

void FITCC_LAB_RULE::register_rule(const FITCC_LAB_RULE* rule) { s_lab_rule = rule; }

const FITCC_LAB_RULE* FITCC_LAB_RULE::registered_rule() { return s_lab_rule; }
