/*
 * Refuses a timing store whose lent tree is gone, and words the error that says so. The check asks
 * the store first and builds its name only on refusal, so a usable store costs one query. Naming
 * reads the store's model and corner, not its nodes, because the tree may already be deleted. The
 * reason text is a function of its own, so other messages can give the same wording.
 */
#include "tis_lent_tree.h"

#include <string>

#include "tis_db_manager_impl.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "tis_stored_values.h"

namespace
{
// The store as the save names it: its file, when it is the database's store of its model and
// has a corner; else its model and corner.
std::string store_name(const TIS_MANAGER_IMPL* store)
{
    const dat_timing_models model = store->get_timing_model();
    const DEV_TIMING_MODEL_ENUM corner = store->get_timing_corner();
    const int index = static_cast<int>(model);
    if (index >= 0 && index < 4 && tis_is_timing_corner(corner))
    {
        auto* db = dynamic_cast<TIS_DB_MANAGER_IMPL*>(TIS_DB_MANAGER::get_instance(nullptr));
        if (db != nullptr && db->get_tis_manager_impl(model) == store)
            return db->message_file_name(TIS_DB_MANAGER_IMPL::get_tis_manager_type_name(model, corner));
    }
    // Indexed by the model, so the order must follow dat_timing_models; an index of 5 is printed
    // as "5" instead of reading past the array.
    static const char* const names[] = {"slow", "fast", "fastest_slow", "typical"};
    const char* corner_text = tis_is_timing_corner(corner) ? dstr_get_user_string(corner) : nullptr;
    return std::string("of timing model ") + (index >= 0 && index < 4 ? names[index] : std::to_string(index)) +
           " at corner " + (corner_text != nullptr ? corner_text : std::to_string(static_cast<int>(corner)));
}
}  // namespace

const char* tis_released_tree_reason()
{
    return "its timing-model tree, lent by set_dat_run, was deleted by the device manager since (another design "
           "installed or the model unloaded); prepare and compute the store again";
}

bool tis_refuses_released_tree(const TIS_MANAGER_IMPL* store)
{
    if (store == nullptr || !store->is_lent_root_released())
        return false;
    tis_post_msg(tis_create_store_not_used_msg(store_name(store), tis_released_tree_reason()));
    return true;
}
