// Device-migration checks of the family.  Before the fit, FHULM_MIGRATION_OP reports the
// framework's migration notes and lists, per kind of pin, the package pins whose use does not
// hold on every device of the migration path (one summary per kind, with the pins' names as
// sub-messages); after the fit it reports a possible migration failure when the pre-fit flow
// saw a legality failure.
#pragma once

#include "fsac_migration.h"

class FITCC_ENV;

class FHULM_MIGRATION_OP : public FSAC_MIGRATION_OP
{
public:
    explicit FHULM_MIGRATION_OP(FITCC_ENV* env);
    ~FHULM_MIGRATION_OP() override;

    void pre_ops() override;
    void post_ops(bool legality_failure) override;

    // Lists the pins that change along the migration path; nothing without a path.
    void check_migration_pins();
};
