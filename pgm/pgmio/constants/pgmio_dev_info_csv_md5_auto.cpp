// Written by tools/catalogue/devinfo_rows.py: the MD5 of pgm/pgmio/data/pgmio_dev_info.csv.
#include "pgmio_dev_info_manager.h"

const char PGMIO_DEV_INFO_MANAGER::PGMIO_DEV_INFO_CSV_MD5[33] = "0824c020756f2645ae9fff7fdfe4c3c5";
