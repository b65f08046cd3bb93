// Written by tools/catalogue/devinfo_rows.py: the MD5 of pgm/pgmio/data/pgmio_dev_info.csv.
#include "pgmio_dev_info_manager.h"

const char PGMIO_DEV_INFO_MANAGER::PGMIO_DEV_INFO_CSV_MD5[33] = "5de6a5cd22dae7b59a890cb1426cca93";
