// Name tables of the shared programming headers.  Maintained by hand; this file is their
// master copy.
#include "pgmio_name_tables.h"

// Option-bit kinds (NPCF_OB_DATA_TYPE; 357 is NPCF_OB_DATA_MAX) and dynamic-data kinds.

const char* const PGMIO_OB_DATA_NAMES[357] = {
    "",  // 0
    "DUMMY1",  // 1
    "DUMMY2",  // 2
    "DUMMY3",  // 3
    "RESERVED_AS_HIGH",  // 4
    "RESERVED_AS_LOW",  // 5
    "RESERVED",  // 6
    "RESERVED1",  // 7
    "RESERVED2",  // 8
    "RESERVED3",  // 9
    "RESERVED4",  // 10
    "RESERVED5",  // 11
    "RESERVED6",  // 12
    "RESERVED7",  // 13
    "RESERVED8",  // 14
    "RESERVED9",  // 15
    "RESERVED10",  // 16
    "RESERVED11",  // 17
    "RESERVED12",  // 18
    "RESERVED13",  // 19
    "RESERVED14",  // 20
    "RESERVED15",  // 21
    "RESERVED16",  // 22
    "RESERVED17",  // 23
    "RESERVED18",  // 24
    "RESERVED19",  // 25
    "RESERVED20",  // 26
    "RESERVED21",  // 27
    "RESERVED22",  // 28
    "RESERVED23",  // 29
    "RESERVED24",  // 30
    "RESERVED25",  // 31
    "PREAMBLE",  // 32
    "JTAG_ID",  // 33
    "STARTUP_CLOCK",  // 34
    "JTAG_BLOCK_TDI",  // 35
    "STARTUP_SEQUENCE",  // 36
    "INITDONE_DFM",  // 37
    "CHIP_WIDE_RESET",  // 38
    "CHIP_WIDE_ENABLE",  // 39
    "AUTO_RECONFIG",  // 40
    "ERROR_DETECTION",  // 41
    "ACTIVE_MODE_PINS",  // 42
    "POF_ID",  // 43
    "SOFTWARE_ID",  // 44
    "ERROR_DETECTION_CLOCK_DIVISOR",  // 45
    "DECOMPRESSION",  // 46
    "EARLY_CONF_DONE",  // 47
    "LATE_CONF_DONE",  // 48
    "EN_WRAPBACK",  // 49
    "WINDOW_LATE_CONF_DONE",  // 50
    "POF_LENGTH",  // 51
    "ENCRYPTION",  // 52
    "CHECK_ID",  // 53
    "INIT_AES_COUNTER",  // 54
    "REMOTE_UPDATE",  // 55
    "SKIP_ERAM_COUNTER",  // 56
    "REGFUSECTL",  // 57
    "POWER_MGT_CTRL",  // 58
    "EARLY_CONF_DONE_DETECT_DELAY",  // 59
    "EMR_DELAY",  // 60
    "ERROR_DELAY",  // 61
    "SSM_CLOCK_DIVISOR",  // 62
    "SSM_FREEZE_CLOCK_DIVISOR",  // 63
    "DIS_DOUBLE_ADJ_CORRECTION",  // 64
    "DELD_DISABLE",  // 65
    "EN_DYN_BURNIN1",  // 66
    "EN_DYN_BURNIN2",  // 67
    "LHVCCL",  // 68
    "CRCERROR_PIN",  // 69
    "DISABLE_COL_BITS_UPDATED",  // 70
    "RVADDSG",  // 71
    "HPS_DEV_CLR",  // 72
    "HPS_DEV_OE",  // 73
    "ISP_ENABLE",  // 74
    "NCEO",  // 75
    "OCTDONE",  // 76
    "CVP_OPBIT",  // 77
    "AUX_CVP_OPBIT",  // 78
    "CSR_REPETITION",  // 79
    "SCRUB_ENABLE",  // 80
    "EN_AUTOCAL",  // 81
    "LOW_SPARE_OPBIT",  // 82
    "NBYPASS_CORE_PROG",  // 83
    "VSBLG_GND_CTRL",  // 84
    "VCHG_REF_EXT_CTRL",  // 85
    "CFG_WRITE_NWB_CNT",  // 86
    "CFG_WRITE_ADDEN_HIGH",  // 87
    "NFFORNOT_TESTCONTROL",  // 88
    "FASTER_READ",  // 89
    "IOCSR_READY_FROM_CSRDONE",  // 90
    "DISABLE_PI_NSTATUS",  // 91
    "TEST_BYPASS_ED_SHIFT",  // 92
    "EN_CVP_CONFDONE",  // 93
    "SPI_X4_OPBIT",  // 94
    "EN_EXT_CLK_SPI",  // 95
    "EN_FAST_CLK_SPI",  // 96
    "PR_ENABLE",  // 97
    "PR_ENABLE_PINS",  // 98
    "CVP_DBG",  // 99
    "CONFIG_OPBITS",  // 100
    "DFT_OPBITS",  // 101
    "NG_OPBITS",  // 102
    "CVP_DFX",  // 103
    "PR_EN_DECOMP",  // 104
    "CFG_WRITE_WB_CNT",  // 105
    "CID_OPBIT",  // 106
    "FID_OPBIT",  // 107
    "EMSIPID_OPBIT",  // 108
    "MCU_PLUS_CSRSIZE",  // 109
    "READ_TIMING",  // 110
    "NUM_M20K_COLUMNS",  // 111
    "CFG_WRITE_ADDEN_LOW",  // 112
    "MCUIOSIZE",  // 113
    "ERAM_ADDEN_CNT",  // 114
    "ENABLE_ERAM_CONFIG",  // 115
    "PM_CTRL_SP",  // 116
    "MCUHSSISIZE",  // 117
    "ADDSTEPUP",  // 118
    "DELAYADDEN",  // 119
    "DELAYADDSTEPUP",  // 120
    "DELAYSASTROBE",  // 121
    "ENFLOWTHRU",  // 122
    "ENLEAKER",  // 123
    "ENSASTROBE",  // 124
    "SA_SEL_VCC",  // 125
    "DL_LEAK_CTRL",  // 126
    "DL_LEAK_CTRL_4",  // 127
    "HPS_IO_RELEASE_EN",  // 128
    "VCHG_DFT_EN",  // 129
    "VCHG_LEAK_EN",  // 130
    "CORE_PWR_SENSE",  // 131
    "MCU_EN_TEST",  // 132
    "TPOWERMUX_OPBIT",  // 133
    "MCU_DFT_CSR_MUX_CTRL",  // 134
    "HPS_GATING_TEST",  // 135
    "ERAMNCRAM",  // 136
    "EDCRCNCRAM",  // 137
    "SUPPRESS_CSRDONE",  // 138
    "HPS_WRAPBACK",  // 139
    "TVERIFY_OPBIT",  // 140
    "EDCRC_WRAPBACK",  // 141
    "COL_CHK_BIT_UPDATE_RETRY",  // 142
    "VID_TEMP_GRADE",  // 143
    "VID_SPEED_GRADE",  // 144
    "VID_ENABLE",  // 145
    "VID_MARGIN",  // 146
    "NFFORNOT",  // 147
    "RND_IN",  // 148
    "EDCRC_START_FRAME",  // 149
    "EDCRC_STOP_FRAME",  // 150
    "N_EDCRC_COLUMNS",  // 151
    "M20K_BUFFER_SETTING",  // 152
    "REV_ID",  // 153
    "USR_READ_1",  // 154
    "USR_READ_2",  // 155
    "USR_READ_3",  // 156
    "USR_READ_4",  // 157
    "USR_READ_5",  // 158
    "USR_READ_6",  // 159
    "USR_READ_7",  // 160
    "USR_READ_8",  // 161
    "USR_READ_9",  // 162
    "USR_READ_10",  // 163
    "USR_READ_11",  // 164
    "USR_READ_12",  // 165
    "USR_READ_13",  // 166
    "USR_WRITE_1",  // 167
    "USR_WRITE_2",  // 168
    "USR_WRITE_3",  // 169
    "USR_WRITE_4",  // 170
    "USR_WRITE_5",  // 171
    "USR_WRITE_6",  // 172
    "USR_WRITE_7",  // 173
    "USR_WRITE_8",  // 174
    "USR_WRITE_9",  // 175
    "USR_WRITE_10",  // 176
    "USR_WRITE_11",  // 177
    "USR_WRITE_12",  // 178
    "USR_WRITE_13",  // 179
    "USR_WRITE_14",  // 180
    "USR_WRITE_15",  // 181
    "USR_WRITE_16",  // 182
    "USR_R2W_1",  // 183
    "USR_R2W_2",  // 184
    "USR_R2W_3",  // 185
    "USR_R2W_4",  // 186
    "USR_R2W_5",  // 187
    "USR_R2W_6",  // 188
    "USR_R2W_7",  // 189
    "USR_R2W_8",  // 190
    "USR_R2W_9",  // 191
    "USR_R2W_10",  // 192
    "USR_W2R_1",  // 193
    "USR_W2R_2",  // 194
    "USR_W2R_3",  // 195
    "USR_W2R_4",  // 196
    "USR_W2R_5",  // 197
    "USR_W2R_6",  // 198
    "USR_W2R_7",  // 199
    "USR_W2R_8",  // 200
    "USR_W2R_9",  // 201
    "ENCRYPTION_MODE",  // 202
    "LINK_BLOCK_SIZE",  // 203
    "FAST_ERROR_DETECTION",  // 204
    "TEST_VR",  // 205
    "PRECOMP_EDCRC",  // 206
    "NSTATUS_PIN_SHARE",  // 207
    "CONDONE_PIN_SHARE",  // 208
    "NCONFIG_PIN_SHARE",  // 209
    "NCE_PIN_SHARE",  // 210
    "JTAG_PIN_SHARE",  // 211
    "AR_CNT",  // 212
    "AL_CNT",  // 213
    "PR_CNT",  // 214
    "TD_CNT",  // 215
    "DECRYPTION",  // 216
    "VSSBBLG_CONTROL",  // 217
    "VCCHG_SOURCE",  // 218
    "VCCHG_DRIVE",  // 219
    "REGULATOR_UNDERSHOOT",  // 220
    "REGULATOR_MIDDLE_UNDERSHOOT",  // 221
    "VCCHG_UNDERSHOOT_HYSTERYSIS",  // 222
    "WELL_BIAS_OPBIT",  // 223
    "AR_NWB_CNT",  // 224
    "PD_CNT",  // 225
    "TS_CNT",  // 226
    "RC_CNT",  // 227
    "TRIPLE_EC",  // 228
    "QUAD_EC",  // 229
    "TEST_FSM_BYPASS",  // 230
    "TEST_ED",  // 231
    "TEST_LOADLATOA",  // 232
    "PR_WRITE_DL_LV_DRBCE_CNT",  // 233
    "PR_WRITE_DRBCE_DL_HV_CNT",  // 234
    "PR_WRITE_DL_HV_WB_CNT",  // 235
    "PR_WRITE_WB_ADDEN_CNT",  // 236
    "PR_WRITE_ADDEN_LOW_CNT",  // 237
    "PR_WRITE_DL_HV_LOW_CNT",  // 238
    "PR_READ_PRE_PRECHG_CNT",  // 239
    "HIP_MDIO_EN",  // 240
    "WRAPBACK_CONTROL",  // 241
    "CRAM_TESTING",  // 242
    "EN_PR_DECRYPT",  // 243
    "EN_PR_DECOMP",  // 244
    "AR_WB_CNT",  // 245
    "PR_READ_PRECHG_DL_CNT",  // 246
    "PR_READ_PRECHG_ADDEN_CNT",  // 247
    "PR_READ_ADDEN_CNT",  // 248
    "PR_READ_ADDEN_LOW_CNT",  // 249
    "PR_WRITE_ADDEN_CNT",  // 250
    "PRE_PD_CNT",  // 251
    "R2W_TRANS_CNT",  // 252
    "SETUP_PWS_CNT",  // 253
    "NWB_CNT",  // 254
    "WB_CNT",  // 255
    "WC_CNT",  // 256
    "RELAX_PW_CNT",  // 257
    "W2R_TRANS_CNT",  // 258
    "DLB_PRECHARGE_CONTROL",  // 259
    "USE_DCLK",  // 260
    "FR_AR_CNT",  // 261
    "FR_AL_CNT",  // 262
    "DR_CNT",  // 263
    "REGSCAN_CLK_CHANGE",  // 264
    "NDLZ_OPTION",  // 265
    "NCONFIG_FROM_CORE",  // 266
    "IO_CONFIG",  // 267
    "ADDEN_DLY_CONTROL",  // 268
    "EMODE_HOLDER",  // 269
    "OP_BIT_END_ADDR",  // 270
    "EN_EC_GEN",  // 271
    "DIS_SEG3_READ",  // 272
    "DISABLE_M20K_BUFFER",  // 273
    "DL_SEGMENT_OP",  // 274
    "SA_SEL_DLHV",  // 275
    "CNOC_HDR_X",  // 276
    "CNOC_HDR_Y",  // 277
    "CNOC_HDR_MSG_TYPE",  // 278
    "CNOC_HDR_LEN",  // 279
    "CNOC_HDR_SRC",  // 280
    "CNT_HDR_LEN",  // 281
    "CNT_HDR_AREG",  // 282
    "CNT_HDR_WRITE_OP",  // 283
    "CNT_HDR_OFFSET",  // 284
    "ERAM_HDR_RESERVED",  // 285
    "ERAM_HDR_CMD",  // 286
    "ERAM_HDR_ADDR",  // 287
    "HORIZONTAL_EC_1",  // 288
    "HORIZONTAL_EC_2",  // 289
    "HORIZONTAL_EC_3",  // 290
    "VERTICAL_EC_1",  // 291
    "VERTICAL_EC_2",  // 292
    "VERTICAL_EC_3",  // 293
    "VERTICAL_EC_4",  // 294
    "VERTICAL_EC_5",  // 295
    "VERTICAL_EC_6",  // 296
    "BBUS_HDR_ACK",  // 297
    "BBUS_HDR_TYPE",  // 298
    "BBUS_HDR_OP",  // 299
    "BBUS_HDR_CH",  // 300
    "BBUS_HDR_SDL",  // 301
    "MAGIC_NUMBER",  // 302
    "PUBLIC_VERSION",  // 303
    "SECTION_SIZE",  // 304
    "SECTION_TYPE",  // 305
    "CONFIGURATION_IMAGE_TYPE",  // 306
    "CMF_VERSION",  // 307
    "DATA_STRUCTURE_HASH",  // 308
    "SECTION_MODE_FLAGS_HASH_MODE",  // 309
    "SECTION_MODE_FLAGS_TEST_MODE",  // 310
    "CMF_BUILD_NUMBER",  // 311
    "FIRMWARE_FILE_HASH",  // 312
    "TOOL_VERSION",  // 313
    "TOOL_BUILD_NUMBER",  // 314
    "JTAGID_VALUE",  // 315
    "JTAGID_MASK",  // 316
    "SUBDEVICE_ID_VALUE",  // 317
    "SUBDEVICE_ID_MASK",  // 318
    "USERCODE",  // 319
    "OSC_CLK_2_FREQ",  // 320
    "OSC_CLK_2_INT_OSC",  // 321
    "USER_0_1_DUMMY_BIT_COUNT",  // 322
    "PR_REGION_NUMBER",  // 323
    "WATCHDOG_FLAGS",  // 324
    "WATCHDOG_TIMEOUT",  // 325
    "PIN_TABLE_OFFSET",  // 326
    "POWER_TABLE_OFFSET",  // 327
    "PROVIDED_SLOT_TABLE_OFFSET",  // 328
    "PROVIDED_SLOT_NUMBER",  // 329
    "USED_SLOT_TABLE_OFFSET",  // 330
    "USED_SLOT_NUMBER",  // 331
    "ROOT_HASH",  // 332
    "SECURITY_FLAGS",  // 333
    "SECURITY_EFUSE_CRC",  // 334
    "AES_ROOT_KEY_SELECT",  // 335
    "KEY_ROTATION_RATE",  // 336
    "DESIGN_HASH",  // 337
    "PIN_FUNCTIONS",  // 338
    "POWER_TABLE",  // 339
    "SECTION_CRC32",  // 340
    "DR_PROG_CLK_DELAY",  // 341
    "DR_PROG_CLK_DELAY_SETTING",  // 342
    "ACTION_TYPE",  // 343
    "ACTION_SIZE",  // 344
    "SECTOR_GRP_ACTION_NUM_BLOCKS",  // 345
    "SECTOR_GRP_ACTION_FLAGS",  // 346
    "SECTOR_GRP_ACTION_TYPE",  // 347
    "SECTOR_GRP_ACTION_AES",  // 348
    "CNOC_TEMPLATES",  // 349
    "DCP_DECOMP_EN",  // 350
    "COMP_HDR_CH",  // 351
    "COMP_HDR_FRTYPE",  // 352
    "COMP_HDR_ULEN",  // 353
    "COMP_HDR_THR",  // 354
    "COMP_HDR_W4",  // 355
    "ERAM_HDR_SIZE",  // 356
};

// The row number is the kind's value, and the compiler checks neither the order nor the trailing
// numbers. One row too many for the stated size fails to compile, but one too few compiles: later
// names slide down and the last element becomes a null pointer. Several names also occur among the
// option-bit kinds under other numbers: ENCRYPTION_MODE is 4 here and 202 there, PREAMBLE 8 and
// 32, JTAG_ID 9 and 33. Rows 24 to 27 name bit ranges of 26, 32, 32 and 32 bits, which together
// run from bit 6 to bit 127.
const char* const PGMIO_DYN_DATA_NAMES[37] = {
    "",  // 0
    "DUMMY1",  // 1
    "DUMMY2",  // 2
    "DUMMY3",  // 3
    "ENCRYPTION_MODE",  // 4
    "ENCRYPTION_KEY",  // 5
    "OB_IOCSR_NONCE_IV",  // 6
    "CRAM_ERAM_NONCE_IV",  // 7
    "PREAMBLE",  // 8
    "JTAG_ID",  // 9
    "OPTION_BITS",  // 10
    "MCU_RHHSI",  // 11
    "MCU_RAUX_IO",  // 12
    "MCU_MAUX_IO",  // 13
    "MCU_LHHSI",  // 14
    "IOCSR",  // 15
    "SCRAMBLED_MESSAGE_DIGEST1",  // 16
    "SCRAMBLED_MESSAGE_DIGEST2",  // 17
    "LINK_BLOCK_SIZE",  // 18
    "EMODE_HOLDER",  // 19
    "CNOC_HEADER",  // 20
    "CNT_HEADER",  // 21
    "ERAM_HEADER",  // 22
    "LOCK_TO_OPTION",  // 23
    "EMODE_BITS_6_31",  // 24
    "EMODE_BITS_32_63",  // 25
    "EMODE_BITS_64_95",  // 26
    "EMODE_BITS_96_127",  // 27
    "BBUS_HEADER",  // 28
    "XQ_MAIN_DESCR",  // 29
    "COMP_FRAME_HDR",  // 30
    "ACTION_HDR",  // 31
    "SECTOR_GROUP_ACTION",  // 32
    "CNOC_TEMPLATES",  // 33
    "DC_PARAMS",  // 34
    "LSM_PARAMS",  // 35
    "SECTOR_GROUP_HALF",  // 36
};

// Block kinds (73 is NPCF_BLOCK_MAX), frame kinds (PGMIO_BIT_VECTOR_TYPE), other kinds.

const char* const PGMIO_BLOCK_NAMES[73] = {
    "",  // 0
    "UNDEFINED",  // 1
    "DUMMY1",  // 2
    "DUMMY2",  // 3
    "DUMMY3",  // 4
    "CB_HEADER1",  // 5
    "CB_HEADER2",  // 6
    "MSEL1",  // 7
    "MSEL2",  // 8
    "SYNC1",  // 9
    "SYNC2",  // 10
    "SYNC3",  // 11
    "SYNC4",  // 12
    "SYNC5",  // 13
    "SYNC6",  // 14
    "SYNC7",  // 15
    "SYNC8",  // 16
    "SYNC9",  // 17
    "SYNC10",  // 18
    "SYNC11",  // 19
    "EMODE1",  // 20
    "EMODE2",  // 21
    "PAD1",  // 22
    "PAD2",  // 23
    "PAD3",  // 24
    "PAD4",  // 25
    "PAD5",  // 26
    "PAD6",  // 27
    "PAD7",  // 28
    "PAD8",  // 29
    "PAD9",  // 30
    "OB_IOCSR_NONCE_IV",  // 31
    "CRAM_ERAM_NONCE_IV",  // 32
    "OPTION_BITS",  // 33
    "IOCSR",  // 34
    "SCRAMBLED_MESSAGE_DIGEST1",  // 35
    "SCRAMBLED_MESSAGE_DIGEST2",  // 36
    "CRAM",  // 37
    "ERAM",  // 38
    "POSTAMBLE",  // 39
    "DYN_OB_PAD",  // 40
    "SECTOR_ARRAY",  // 41
    "CNOC_HEADER",  // 42
    "CNT_HEADER",  // 43
    "ERAM_HEADER",  // 44
    "BBUS_HEADER",  // 45
    "BBUS",  // 46
    "XQ_MAIN_DESCR",  // 47
    "BOSKO_CSR",  // 48
    "BOSKO_CAL",  // 49
    "AIB_CSR",  // 50
    "AIB_CAL",  // 51
    "IO_CSR",  // 52
    "IO_SERIAL",  // 53
    "AIB_ARRAY",  // 54
    "IO_ARRAY",  // 55
    "CNT_FW",  // 56
    "COMP_FRAME_HDR",  // 57
    "ACTION_HDR",  // 58
    "SECTOR_GROUP_ACTION",  // 59
    "SECTOR_GROUP_HALF",  // 60
    "LSM_PARAMS",  // 61
    "FW_PARAMS",  // 62
    "REGSCAN",  // 63
    "DC_THREAD_PARAMS",  // 64
    "HIP_BNMM",  // 65
    "CRAM_HIPI",  // 66
    "FW_PARAMS_WEST",  // 67
    "FW_PARAMS_EAST",  // 68
    "CMF_DESCRIPTOR",  // 69
    "IO_MAIN_DESCRIPTOR",  // 70
    "FPGA_MAIN_DESCRIPTOR",  // 71
    "BITASM_GENERAL_DATA",  // 72
};

// Unlike most of the kind tables around it, this one has no placeholder rows: row 0 is already a
// real frame kind, so a zeroed variable reads as an option frame and not as unset. The texts are
// spaced words behind a common PGMIO prefix, so they don't compare equal to block names even where
// the two correspond. Rows 15 to 17 are the descriptors that PGMIO_BLOCK_NAMES lists as 69 to 71,
// an offset of 54 that holds for these rows and not for the tables as a whole.
const char* const PGMIO_BIT_VECTOR_TYPE_NAMES[19] = {
    "PGMIO OPTION FRAME",  // 0
    "PGMIO CBI OPTION FRAME",  // 1
    "PGMIO CFF FRAME",  // 2
    "PGMIO CORE FRAME",  // 3
    "PGMIO CORE W4 FRAME",  // 4
    "PGMIO POSTAMBLE FRAME",  // 5
    "PGMIO PADDING FRAME",  // 6
    "PGMIO GENERAL BV FRAME",  // 7
    "PGMIO FIF PR INST FORMAT",  // 8
    "PGMIO FIF PR INST BS",  // 9
    "PGMIO FIF PR INST BS MAP",  // 10
    "PGMIO FIF FRAME GENERAL INFO",  // 11
    "PGMIO FIF FRAME BODY",  // 12
    "PGMIO FIF FRAME MASK BS",  // 13
    "PGMIO FIF FRAME MASK BS MAP",  // 14
    "PGMIO CMF DESCRIPTOR",  // 15
    "PGMIO IO MAIN DESCRIPTOR",  // 16
    "PGMIO FPGA MAIN DESCRIPTOR",  // 17
    "PGMIO BITASM DATA",  // 18
};

// These three kinds count from 0, while PGMIO_DATA_KIND_NAMES has IOCSR at 4, CRAM at 5 and ERAM
// at 8. No fixed offset converts one numbering to the other: subtracting 4 works for IOCSR and
// CRAM, but turns ERAM into 4, past the end of this array. Code that goes between the two needs an
// explicit case for each kind. The rows are plain string literals, so the table is ready before
// any static initializer runs, unlike tables whose elements are built by constructors.
const char* const PGMIO_FBGEN_FRAME_NAMES[3] = {
    "FBGEN IOCSR FRAME",  // 0
    "FBGEN CRAM FRAME",  // 1
    "FBGEN ERAM FRAME",  // 2
};

// Kinds with names of their own start at 4, after the placeholder rows; PGMIO_BLOCK_NAMES is laid
// out differently, with UNDEFINED at 1 and its placeholders at 2 to 4. CRAM appears in four
// separate kinds, 5, 6, 7 and 10, so a test for 5 alone misses the other three. The rows with the
// XQ prefix are the unbroken run from 10 to 18. This table has 19 rows, as do
// PGMIO_BIT_VECTOR_TYPE_NAMES and PGMIO_TILE_TYPE_NAMES, so an index meant for one of those stays
// in range here and gives a believable but wrong name.
const char* const PGMIO_DATA_KIND_NAMES[19] = {
    "",  // 0
    "DUMMY1",  // 1
    "DUMMY2",  // 2
    "DUMMY3",  // 3
    "IOCSR",  // 4
    "CRAM",  // 5
    "QX_CRAM",  // 6
    "LEGACY_CRAM",  // 7
    "ERAM",  // 8
    "DYN_OB_PAD",  // 9
    "XQ_CRAM",  // 10
    "XQ_ERAM",  // 11
    "XQ_BBUS",  // 12
    "XQ_CSR",  // 13
    "XQ_EXT_FILE",  // 14
    "XQ_FW_FILE",  // 15
    "XQ_FW_PARAMS",  // 16
    "XQ_REGSCAN",  // 17
    "XQ_HIP_BNMM",  // 18
};

// The first, last and default frames come twice, at 7 to 9 and again for W4 at 10 to 12, so the W4
// form of a row is three further on: LAST_FRAME is 8 and LAST_W4_FRAME is 11. Keep both groups in
// the same order if either one changes. WRITE_LAST_FRAME at 13 is a kind apart from LAST_FRAME and
// has no W4 partner. Rows 15 and 16 are named as sizes and not as frames, so a loop over the frame
// rows should not simply run to the end of the table.
const char* const PGMIO_FRAME_SEQUENCE_NAMES[17] = {
    "",  // 0
    "DUMMY1",  // 1
    "DUMMY2",  // 2
    "DUMMY3",  // 3
    "ASSERT_ARIN",  // 4
    "CLEAR_AR",  // 5
    "SKIP_DOWN",  // 6
    "FIRST_FRAME",  // 7
    "LAST_FRAME",  // 8
    "DEFAULT_FRAME",  // 9
    "FIRST_W4_FRAME",  // 10
    "LAST_W4_FRAME",  // 11
    "DEFAULT_W4_FRAME",  // 12
    "WRITE_LAST_FRAME",  // 13
    "CONFIG_DONE",  // 14
    "CRAM_SIZE",  // 15
    "ERAM_SIZE",  // 16
};

// This numbering is not the one pgmio_get_jtag_instr_table takes. That function accepts family
// numbers up to 60, while this array ends at 13, so a DEV_FAMILY_ENUM value used as an index here
// can read past the end. Some names begin with another row's whole name: row 7 is the start of row
// 8, and row 10 is the start of rows 11 to 13. A lookup by text must therefore compare complete
// strings, because a prefix match that scans upward would stop at 7 for the name of row 8.
const char* const PGMIO_FAMILY_KIND_NAMES[14] = {
    "",  // 0
    "DUMMY1",  // 1
    "DUMMY2",  // 2
    "DUMMY3",  // 3
    "WOLMERKV",  // 4
    "JEBROV",  // 5
    "ZENNOCKV",  // 6
    "JOSTLEMAR",  // 7
    "JOSTLEMARES",  // 8
    "QUILLSTOKE",  // 9
    "VIRKEL",  // 10
    "VIRKEL_SECTOR",  // 11
    "VIRKEL_AIB",  // 12
    "VIRKEL_IO",  // 13
};

// Flash-operation editor texts and flash parameter lists.

const char* const PGM_FLASH_OPERATION_NAMES[6] = {
    "Write Register",  // 0
    "Read Register",  // 1
    "Write Data",  // 2
    "Read Data",  // 3
    "Erase",  // 4
    "Custom",  // 5
};

// One flat list holds the labels of several operations back to back, in the order of
// PGM_FLASH_OPERATION_NAMES. Write Register takes rows 0 to 4, Read Register 5 to 12, Write Data
// 13 to 20, Read Data 21 to 30 and Erase 31 to 37. The groups hold 5, 8, 8, 10 and 7 labels, so a
// start can't be had by multiplying: Read Data begins at 5 + 8 + 8 = 21. A label added to one
// group shifts the start of each later group. Texts such as "Command:" recur in all five groups,
// so only the row number identifies a field.
const char* const PGM_FLASH_OPERATION_FIELD_LABELS[40] = {
    "Name:",  // 0
    "Command:",  // 1
    "Data:",  // 2
    "Delay(us):",  // 3
    "Command-Data(bus width):",  // 4
    "Name:",  // 5
    "Command:",  // 6
    "Data length(byte):",  // 7
    "Expected data:",  // 8
    "Expected data mask:",  // 9
    "Attempt count:",  // 10
    "Delay(us):",  // 11
    "Command-Data(bus width):",  // 12
    "Name:",  // 13
    "Command:",  // 14
    "Address:",  // 15
    "Data:",  // 16
    "Page size(byte):",  // 17
    "Addressing mode(byte):",  // 18
    "Delay(us):",  // 19
    "Command-Address-Data(bus width):",  // 20
    "Name:",  // 21
    "Command:",  // 22
    "Address:",  // 23
    "Data length(byte):",  // 24
    "Expected data:",  // 25
    "Expected data mask:",  // 26
    "Addressing mode(byte):",  // 27
    "Dummy clock cycle:",  // 28
    "Delay(us):",  // 29
    "Command-Address-Data(bus width):",  // 30
    "Name:",  // 31
    "Command:",  // 32
    "Address:",  // 33
    "Erase size(byte):",  // 34
    "Addressing mode(byte):",  // 35
    "Delay(us):",  // 36
    "Command-Address(bus width):",  // 37
    "",  // 38
    "",  // 39
};

// The row number also selects the text in PGM_JIC_OPERATION_HELP_TEXTS, so the two arrays must
// keep the same order and length. These numbers are not those of PGM_FLASH_OPERATION_NAMES: Erase
// is 2 here and 4 there. Row 3 stands for verify, blank-check and examine together, so the row
// number alone can't tell which of the three was asked for. The related upper-case words in
// PGMIO_SDM_NAMES are scattered, with ERASE at 280, TERMINATION at 285 and INITIALIZATION at 301,
// so neither the text nor the number carries over.
const char* const PGM_JIC_OPERATION_NAMES[5] = {
    "Initialization",  // 0
    "Program",  // 1
    "Erase",  // 2
    "Verify/Blank-Check/Examine",  // 3
    "Termination",  // 4
};

// Row n explains row n of PGM_JIC_OPERATION_NAMES. Only rows 0 and 4 are given a place in time,
// the beginning and the end of a run; rows 1 to 3 are tied to options, so the row order is not a
// promise about the order of execution. Mind the commas when editing these long texts: C++ joins
// adjacent string literals, so a comma lost between two rows merges them, moves the later rows
// down by one and leaves the last element null, all without a compile error. The escaped quotes in
// row 2 are part of the displayed text.
const char* const PGM_JIC_OPERATION_HELP_TEXTS[5] = {
    "The Programmer engine performs the Initialization operation at the beginning of the Program, Erase, Verify, Blank-Check, or Examine operation during .jic file programming.",  // 0
    "The Programmer engine performs the Program operation when the Program option is enabled in the Programmer tool for .jic file programming.",  // 1
    "The Programmer engine performs the Erase operation when the Erase option is enabled in the Programmer tool for .jic file programming. The Programmer engine uses all erase actions specified between \"Erase data\" and \"End of data\" to decide the optimal way of erasing the data.",  // 2
    "The Programmer engine performs the Verify/Blank-Check/Examine operation when the Verify/Blank-Check/Examine option is enabled in the Programmer tool for .jic file programming.",  // 3
    "The Programmer engine performs the Termination operation at the end of the Program, Erase, Verify, Blank-Check, or Examine operation during .jic file programming.",  // 4
};

// The row number is the vendor's value, so a new vendor belongs at the end, where it leaves the
// existing numbers alone. PGMIO_SDM_NAMES holds the same four vendors in upper case, and a
// case-sensitive compare between the two tables fails. Their order differs as well: rows 0, 1 and
// 3 here are 305, 306 and 307 there, but row 2 is 283. Translating between the two needs a pairing
// for each vendor and not an added offset.
const char* const PGM_FLASH_VENDOR_NAMES[4] = {
    "Micron",  // 0
    "Macronix",  // 1
    "Cypress",  // 2
    "Winbond",  // 3
};

// Each row doubles the one before, so row n stands for 2 to the power n megabits: row 7 is 128Mb
// and row 10 is 1024Mb, written in Mb and not as 1Gb. The unit is bits, so divide by eight for
// bytes. Row 7 is then 16 megabytes, the most that three address bytes can reach, and rows from 8
// up need a fourth. Compare densities by row number and not by text, since "1024Mb" sorts before
// "2Mb". The doubling survives only if new rows go at the end, the next one being 4096Mb.
const char* const PGM_FLASH_DENSITY_NAMES[12] = {
    "1Mb",  // 0
    "2Mb",  // 1
    "4Mb",  // 2
    "8Mb",  // 3
    "16Mb",  // 4
    "32Mb",  // 5
    "64Mb",  // 6
    "128Mb",  // 7
    "256Mb",  // 8
    "512Mb",  // 9
    "1024Mb",  // 10
    "2048Mb",  // 11
};

// Row 1 covers both 3.0 and 3.3 volts, so once a voltage has been stored as its row number, which
// of the two was meant can't be recovered. The texts are labels and not numbers to parse: strtod
// on row 1 stops at the first V and returns 3.0, losing the 3.3. Code that needs a voltage should
// branch on the row number.
const char* const PGM_FLASH_VOLTAGE_NAMES[2] = {
    "1.8V",  // 0
    "3.0V/3.3V",  // 1
};

// These are spaced display texts and not the keywords of PGMIO_SDM_NAMES, which has SFL at 304,
// FLASH at 308 and NAND at 38 as separate rows. Searching that table for a text from this one
// therefore finds nothing. The first word is not enough to pick a row either, because rows 1 and 2
// both begin with HPS. Row 0 is a real kind, so a zeroed variable reads as "SFL FLASH" and not as
// unset.
const char* const PGM_FLASH_DEVICE_KIND_NAMES[3] = {
    "SFL FLASH",  // 0
    "HPS SPI",  // 1
    "HPS NAND",  // 2
};

// Device parameters (NPCF_PARAMETER_TYPE), argument data, CFF and tile kinds.

const char* const PGMIO_PARAMETER_NAMES[79] = {
    "",  // 0
    "DUMMY1",  // 1
    "DUMMY2",  // 2
    "DUMMY3",  // 3
    "ENABLE_FBGEN",  // 4
    "CRAM_FRAME_COUNT",  // 5
    "CRAM_BIT_COUNT",  // 6
    "ERAM_COL_COUNT",  // 7
    "ERAM_ROW_COUNT",  // 8
    "CFF_BITS",  // 9
    "OPTION_BITS_COUNT",  // 10
    "IOCSR_CFF",  // 11
    "IOCSR_CFF_SEQ",  // 12
    "MCU_CFF",  // 13
    "MCU_CFF_SEQ",  // 14
    "LUTRAM_COL_SIZE",  // 15
    "LUTRAM_ROW_SIZE",  // 16
    "MRAM_COL_SIZE",  // 17
    "MRAM_ROW_SIZE",  // 18
    "SUPPORT_RIF",  // 19
    "DRAS",  // 20
    "DRAS_ORDER",  // 21
    "CRAM_REVERSE_SOF_FRAME_ORDER",  // 22
    "ERAM_REVERSE_SOF_FRAME_ORDER",  // 23
    "PHANTOMLESS_ALGO",  // 24
    "CRAM_ALGO",  // 25
    "NON_FLASH_SEGMENT_COUNT",  // 26
    "FLASH_SEGMENT_COUNT",  // 27
    "RBA_LUTRAM_STRING",  // 28
    "RBA_MRAM_STRING",  // 29
    "REVERSE_MRAM",  // 30
    "SOF_CRAM_INCLUDE_EDCRC_BITS",  // 31
    "CRAM_PARALLEL_FRAME_SIZE",  // 32
    "BS_CRAM_FILLED_UP_WITH_LOWEST_SEGMENT",  // 33
    "BS_CRAM_FILLED_UP_WITH_LOWEST_WORD",  // 34
    "CRAM_RBF_PADDING",  // 35
    "CRAM_W4_RBF_PADDING",  // 36
    "LUTRAM_MAPPING_OFFSET",  // 37
    "LUTRAM_MAPPING",  // 38
    "SOF_IN_FRAME_SEQ",  // 39
    "SOF_FILLED_WITH_LOWEST_FRAME",  // 40
    "SOF_FILLED_WITH_LOWEST_BIT",  // 41
    "LUTRAM_ODD_BIT_FLIP",  // 42
    "RSCNT26_BIT_COL_OFFSET",  // 43
    "RSCNT26_BIT_ROW_OFFSET",  // 44
    "MRAM_COL_OFFSET",  // 45
    "MRAM_REAL_COL_SIZE",  // 46
    "LUTRAM_COL_OFFSET",  // 47
    "LUTRAM_REAL_COL_SIZE",  // 48
    "LUTRAM_BLOCK_COUNT",  // 49
    "LUTRAM_BLOCK_BITS",  // 50
    "LUTRAM_BLOCK_BITS_OFFSET",  // 51
    "GENERATE_RMF",  // 52
    "PHANTOM_BIT_TYPE4_DIVISION_BLOCK",  // 53
    "COL_AS_FRAME",  // 54
    "ARRAY_COUNT",  // 55
    "ARRAY_TYPE",  // 56
    "ERAM_COLS_PER_BLOCK",  // 57
    "ERAM_ROWS_PER_BLOCK",  // 58
    "BBUS_BIT_COUNT",  // 59
    "XQ_IP_OFFSET",  // 60
    "XQ_IP_WIDTH",  // 61
    "IOCSR_LEADING_PADDING_COUNT",  // 62
    "XQ_DR0_PADDING",  // 63
    "XQ_DR1_PADDING",  // 64
    "AIB_TYPES",  // 65
    "IO_TYPES",  // 66
    "SECTORS_BBUS_VARIANTS",  // 67
    "BBUS_OFFSETS",  // 68
    "CSR_OFFSETS",  // 69
    "FAKE_EDCRC_FRAME_COUNT",  // 70
    "EDCRC_DETECTABLE_FRAME_COUNT",  // 71
    "DRAS_ERAM",  // 72
    "IOSSM_AUX_MASTER",  // 73
    "CLK_NTW_VARIANTS",  // 74
    "CRAM_INTER_FRAME_DELAY_CONFIG",  // 75
    "CRAM_INTER_ROW_DELAY_CONFIG",  // 76
    "CRAM_INTER_FRAME_DELAY_PR",  // 77
    "BOSKO_PACKET_DELAY",  // 78
};

// Several maps come as neighbouring pairs, one for each direction: 7 and 8, 9 and 10, 12 and 13,
// 14 and 15, 20 and 21. The direction that comes first is not the same throughout. Rows 7, 9 and
// 20 lead from SOF, while rows 12 and 14 lead to SOF, so don't work out a direction from the
// position in the pair. Taking the neighbour by mistake still gives a valid index, and nothing
// here would reveal it. The numbers are also separate from PGMIO_PARAMETER_NAMES, where 7 is
// ERAM_COL_COUNT and not SOF_TO_RBF_MAP.
const char* const PGMIO_ARG_TYPE_NAMES[35] = {
    "",  // 0
    "DUMMY1",  // 1
    "DUMMY2",  // 2
    "DUMMY3",  // 3
    "CRAM_SPARE_ROWS",  // 4
    "ERAM_SPARE_ROWS",  // 5
    "DRA_BIT_INFO",  // 6
    "SOF_TO_RBF_MAP",  // 7
    "RBF_TO_SOF_MAP",  // 8
    "W4_SOF_TO_RBF_MAP",  // 9
    "W4_RBF_TO_SOF_MAP",  // 10
    "DRA_W4_INFO",  // 11
    "CRAM_BS_FRAME_TO_SOF_FRAME_MAP",  // 12
    "CRAM_SOF_FRAME_TO_BS_FRAME_MAP",  // 13
    "ERAM_BS_FRAME_TO_SOF_FRAME_MAP",  // 14
    "ERAM_SOF_FRAME_TO_BS_FRAME_MAP",  // 15
    "PHANTOMLESS_MAP",  // 16
    "MRAM_VALID_RANGE",  // 17
    "LUTRAM_DATALINES",  // 18
    "LUTRAM_REMAP_ADDRLINES",  // 19
    "SOF_TO_EDCRC_MAP",  // 20
    "EDCRC_TO_SOF_MAP",  // 21
    "MRAM_INFO",  // 22
    "LUTRAM_INFO",  // 23
    "IMAGE_CRAM_SPARE_ROWS",  // 24
    "XQ_DR0_ERAM_PHTOM",  // 25
    "XQ_DR1_ERAM_PHTOM",  // 26
    "ARRAY_ADDRESS_MAP",  // 27
    "BBUS_CHAIN_SIZES",  // 28
    "IP_INFO",  // 29
    "CNOC_ADDRESSES",  // 30
    "IP_SIZES",  // 31
    "CRAM_BIT_SWAP_IDX",  // 32
    "LINKED_BOSKO",  // 33
    "CLK_NTW_SEGMENTS",  // 34
};

// Nine rows, but only five kinds with names of their own, at 4 to 8. An array that holds data for
// just those five must subtract 4 from the kind, which puts OSCCFF, kind 8, at index 4, and a kind
// below 4 has to be turned away first or the index goes negative. PGMIO_BIT_VECTOR_TYPE_NAMES has
// a single CFF frame kind, row 2, so the frame kind does not say which of these five is meant.
const char* const PGMIO_CFF_TYPE_NAMES[9] = {
    "",  // 0
    "DUMMY1",  // 1
    "DUMMY2",  // 2
    "DUMMY3",  // 3
    "PLLCFF",  // 4
    "IOCFF",  // 5
    "VRCFF",  // 6
    "ADCCFF",  // 7
    "OSCCFF",  // 8
};

// Some names are a single letter and others contain a neighbour's name, so a lookup by text has to
// match the whole string. A substring search for "L" would also hit HCLKMUX, PLLINT and FLASH_IP,
// and one for "FLASH_IP" would hit row 18 as well as row 17. Rows 7 and 8, and likewise 11 and 12,
// are separate kinds although the second name extends the first, so code that handles one of a
// pair does not cover the other. As in the tables before it, the first three placeholders keep the
// named kinds starting at 4.
const char* const PGMIO_TILE_TYPE_NAMES[19] = {
    "",  // 0
    "DUMMY1",  // 1
    "DUMMY2",  // 2
    "DUMMY3",  // 3
    "L",  // 4
    "M",  // 5
    "D",  // 6
    "C",  // 7
    "C_IV",  // 8
    "HCLKMUX",  // 9
    "VCLKMUX",  // 10
    "IH",  // 11
    "IH_RIGHT",  // 12
    "IV",  // 13
    "HIOR",  // 14
    "VIOR",  // 15
    "PLLINT",  // 16
    "FLASH_IP",  // 17
    "FAKE_FLASH_IP",  // 18
};

// Secure-device-manager names; rows 129 to 134 are part codes.
const std::string PGMIO_SDM_NAMES[322] = {
    "_INVALID__",  // 0
    "WARMRST",  // 1
    "RD",  // 2
    "RDINC",  // 3
    "WR",  // 4
    "WRINC",  // 5
    "WRINT",  // 6
    "WRINCINT",  // 7
    "SDM",  // 8
    "LSM",  // 9
    "IO_SSM",  // 10
    "AIB_SSM",  // 11
    "BOSKO_SSM",  // 12
    "UIB_SSM",  // 13
    "DIB_SSM",  // 14
    "USER",  // 15
    "SECTOR",  // 16
    "AIB",  // 17
    "IO",  // 18
    "UIB",  // 19
    "DIB",  // 20
    "ESRAM",  // 21
    "UNICAST",  // 22
    "BROADCAST",  // 23
    "MULTICAST",  // 24
    "JTAG",  // 25
    "COMBI_MODE",  // 26
    "CNT2CNT",  // 27
    "CJTAG",  // 28
    "CNT_TEST_EN",  // 29
    "ABORT_CLEAR",  // 30
    "ATPG_BYPASS",  // 31
    "ROUTER_PORT_EN",  // 32
    "SEQ_MODE",  // 33
    "NA",  // 34
    "BNST",  // 35
    "QSPI",  // 36
    "SDMMC",  // 37
    "NAND",  // 38
    "PWRMGT_SCL",  // 39
    "PWRMGT_SDA",  // 40
    "PWRMGT_ALERT",  // 41
    "PWRMGT_PWM",  // 42
    "CONF_DONE",  // 43
    "nCONF_DONE",  // 44
    "INIT_DONE",  // 45
    "nINIT_DONE",  // 46
    "CVP_DONE",  // 47
    "nCVP_DONE",  // 48
    "SEU_ERROR",  // 49
    "nSEU_ERROR",  // 50
    "ZERO_FAIL",  // 51
    "nZERO_FAIL",  // 52
    "CATTRIP",  // 53
    "nCATTRIP",  // 54
    "PCIE_CALIB_START",  // 55
    "nPCIE_CALIB_START",  // 56
    "DATA_UNLOCK",  // 57
    "nDATA_UNLOCK",  // 58
    "FUNC28",  // 59
    "FUNC29",  // 60
    "FUNC30",  // 61
    "FUNC31",  // 62
    "HPS_COLD_RESET",  // 63
    "nHPS_COLD_RESET",  // 64
    "HPS_WARM_RESET",  // 65
    "nHPS_WARM_RESET",  // 66
    "LOADFACTORY",  // 67
    "nLOADFACTORY",  // 68
    "DEASSERT",  // 69
    "ASSERT",  // 70
    "WEST",  // 71
    "EAST",  // 72
    "TEST_WEST",  // 73
    "TEST_EAST",  // 74
    "BOSKO",  // 75
    "BOSKO_CAL",  // 76
    "BOSKO3_SPICO",  // 77
    "BOSKO3_SERDES",  // 78
    "DISABLE",  // 79
    "ENABLE",  // 80
    "LTM4677",  // 81
    "ISL82XX",  // 82
    "OTHER",  // 83
    "VOLT",  // 84
    "MILIVOLT",  // 85
    "AUTO",  // 86
    "DIRECT",  // 87
    "LINEAR",  // 88
    "100KHZ",  // 89
    "400KHZ",  // 90
    "PMBUS_MASTER",  // 91
    "PMBUS_SLAVE",  // 92
    "PWM_MASTER",  // 93
    "SINGLE",  // 94
    "DUAL",  // 95
    "QUAD",  // 96
    "0",  // 97
    "1",  // 98
    "2",  // 99
    "3",  // 100
    "LOW",  // 101
    "HIGH",  // 102
    "ACTIVE",  // 103
    "INACTIVE",  // 104
    "INDIVIDUAL",  // 105
    "EXTERNALLY_DECODE",  // 106
    "ACTIVE_ONLY",  // 107
    "ACTIVE_OR_ALL",  // 108
    "LOAD_ALL_IF_ANY_ACTIVE",  // 109
    "LUT2_ZERO",  // 110
    "LUT2_NOR",  // 111
    "LUT2_ANDINVA",  // 112
    "LUT2_INVA",  // 113
    "LUT2_ANDINVB",  // 114
    "LUT2_INVB",  // 115
    "LUT2_XOR",  // 116
    "LUT2_NAND",  // 117
    "LUT2_AND",  // 118
    "LUT2_XNOR",  // 119
    "LUT2_B",  // 120
    "LUT2_ORINVA",  // 121
    "LUT2_A",  // 122
    "LUT2_ORINVB",  // 123
    "LUT2_OR",  // 124
    "LUT2_ONE",  // 125
    "DAT",  // 126
    "FIX",  // 127
    "RANDOM",  // 128
    "PART_CODE_1",  // 129
    "PART_CODE_2",  // 130
    "PART_CODE_3",  // 131
    "PART_CODE_4",  // 132
    "PART_CODE_5",  // 133
    "PART_CODE_6",  // 134
    "AGGRESSIVE_ON",  // 135
    "ALL_GROUP_ON",  // 136
    "PER_GROUP_ON",  // 137
    "OFF",  // 138
    "ON",  // 139
    "TARGET_ON",  // 140
    "ADVANCE_ON",  // 141
    "SEMI_ON",  // 142
    "SEMI_TARGET_ON",  // 143
    "SEMI_ADVANCE_ON",  // 144
    "CRAM_ONLY_ON",  // 145
    "CRAM_ONLY_TARGET_ON",  // 146
    "CRAM_ONLY_ADVANCE_ON",  // 147
    "CRAM_ONLY_SEMI_ON",  // 148
    "CRAM_ONLY_SEMI_TARGET_ON",  // 149
    "CRAM_ONLY_SEMI_ADVANCE_ON",  // 150
    "ERAM_ONLY_ON",  // 151
    "ERAM_ONLY_TARGET_ON",  // 152
    "ERAM_ONLY_SEMI_ON",  // 153
    "ERAM_ONLY_SEMI_TARGET_ON",  // 154
    "FULL",  // 155
    "FRAGMENTED",  // 156
    "NONE",  // 157
    "DENSE",  // 158
    "SPARSE",  // 159
    "CHECK",  // 160
    "SHA_NONE",  // 161
    "SHA_256",  // 162
    "SHA_384",  // 163
    "BA_ON",  // 164
    "LITE",  // 165
    "FW_FILE",  // 166
    "HEX_FIRMWARE",  // 167
    "IF_ACTION_END",  // 168
    "CNOC_SEND_ACTION",  // 169
    "IPC_HDR3",  // 170
    "IPC_HDR2",  // 171
    "IPC_HDR1",  // 172
    "COMMAND_HEADER",  // 173
    "IPC_HDR0",  // 174
    "IPC_DATA",  // 175
    "KEY_CHALLENGE_ACTION",  // 176
    "CONFIG_PIN_ACTION",  // 177
    "PIN_ROLE",  // 178
    "PIN_STATE",  // 179
    "TIMING_SYNC_ACTION",  // 180
    "NOP",  // 181
    "ERAM_ABORT",  // 182
    "FIXED_ACTION",  // 183
    "FIRMWARE_VERSION",  // 184
    "FLAGS",  // 185
    "FIRMWARE_ID",  // 186
    "OPERATION_ACTION",  // 187
    "OPERATION",  // 188
    "COMMENT_ACTION",  // 189
    "CNOC_DELAY_ACTION",  // 190
    "DELAY_CYCLES",  // 191
    "CHECK_CNT_STATUS_ACTION",  // 192
    "INDEXSIZE_ACTION",  // 193
    "FUSE_FILTER_ACTION",  // 194
    "INTERRUPT_WAIT_ACTION",  // 195
    "MAX_WAIT_TIME_MS",  // 196
    "GENERIC_ACTION",  // 197
    "RAW_DATA",  // 198
    "IF_ACTION",  // 199
    "MULTICAST_ACTION",  // 200
    "MCAST_FILTER_ACTION",  // 201
    "CASTING_ACTION",  // 202
    "EXCEPT_ADDRESS",  // 203
    "ADDRESS",  // 204
    "SEND_REDUNDANCY_ACTION",  // 205
    "INFO_TYPE",  // 206
    "HPS_DOWNLOAD_ACTION",  // 207
    "HPS_DATA",  // 208
    "SBLOCK_INFO",  // 209
    "DYN_VAL",  // 210
    "OB_VAL",  // 211
    "INPUT_FILE",  // 212
    "PMSF_FILE",  // 213
    "SOF_OPERATION",  // 214
    "SOF_FILE",  // 215
    "DAT_DIRECTORY",  // 216
    "WRITEBACK_FILE",  // 217
    "BITSTREAM",  // 218
    "CMF_SECTION",  // 219
    "IO_MAIN_SECTION",  // 220
    "FPGA_MAIN_SECTION",  // 221
    "PR_MAIN_SECTION",  // 222
    "ASIC_MAIN_SECTION",  // 223
    "HPIO_MAIN_SECTION",  // 224
    "DCIO_MAIN_SECTION",  // 225
    "HPS_MAIN_SECTION",  // 226
    "TEST_MAIN_SECTION",  // 227
    "MAIN_SECTION",  // 228
    "TEST_JTAG_ACTION",  // 229
    "ARGUMENT",  // 230
    "TEST_BURNIN",  // 231
    "NEW_CNT_MCAST_FILTER",  // 232
    "FLUSH",  // 233
    "DUMMY_PADDING_BLOCK",  // 234
    "IOSSM_PARAM_TABLE",  // 235
    "UIBSSM_PARAM_TABLE",  // 236
    "DIBSSM_PARAM_TABLE",  // 237
    "PARAM_TABLE",  // 238
    "IOSSM_FIRMWARE",  // 239
    "MAIN_DESCRIPTOR",  // 240
    "POWER_TABLE",  // 241
    "QSPI_TABLE",  // 242
    "DEVICE_SETTINGS",  // 243
    "PIN_TABLE",  // 244
    "PIN",  // 245
    "FIRMWARE",  // 246
    "CONFIG_TNM_ESRAM_ACTION",  // 247
    "PR_FIRMWARE",  // 248
    "GPO_SETUP",  // 249
    "BOSKO_FIRMWARE",  // 250
    "PR_CRAM_WORKAROUND",  // 251
    "CRAM",  // 252
    "ERAM",  // 253
    "CRAM_HIPI",  // 254
    "BBUS",  // 255
    "IO_CSR",  // 256
    "AIB_CSR",  // 257
    "BOSKO_CSR",  // 258
    "HIP_BNMM",  // 259
    "EHIP_BNMM",  // 260
    "BNMM2",  // 261
    "AIBAUX_REFCLK",  // 262
    "REGSCAN",  // 263
    "UIB_CSR",  // 264
    "UIB_BBUS",  // 265
    "DIB_BBUS",  // 266
    "ESRAM_BBUS",  // 267
    "DATA",  // 268
    "INFO",  // 269
    "OPTION_BITS",  // 270
    "AIB_IGNORE_BOSKO_FWD_DATA",  // 271
    "SETTINGS",  // 272
    "SSBLOCK_INFO",  // 273
    "DEVELOPER",  // 274
    "FBGEN",  // 275
    "WRITE_REG",  // 276
    "READ_REG",  // 277
    "WRITE_DATA",  // 278
    "READ_DATA",  // 279
    "ERASE",  // 280
    "CUSTOM",  // 281
    "GOLDEN_TEMPLATE",  // 282
    "CYPRESS",  // 283
    "PROGRAMMING_FLOW",  // 284
    "TERMINATION",  // 285
    "ACTION",  // 286
    "EXPECTED_DATA_MASK",  // 287
    "EXPECTED_DATA",  // 288
    "NAME",  // 289
    "DATA_LENGTH",  // 290
    "DIRECTION",  // 291
    "ATTEMPT_COUNT",  // 292
    "ERASE_SIZE",  // 293
    "DELAY",  // 294
    "COMMAND",  // 295
    "PAGE_SIZE",  // 296
    "ADDRESSING_MODE",  // 297
    "ACT_DUMMY_CLOCK_CYCLE",  // 298
    "BUS_WIDTH",  // 299
    "DESCRIPTION",  // 300
    "INITIALIZATION",  // 301
    "PROGRAM",  // 302
    "VERIFY_BLANKCHECK_EXAMINE",  // 303
    "SFL",  // 304
    "MICRON",  // 305
    "MACRONIX",  // 306
    "WINBOND",  // 307
    "FLASH",  // 308
    "DEVICE_INFO",  // 309
    "TOTAL_DEVICE_DIE",  // 310
    "DUMMY_CLOCK_CYCLE_X4",  // 311
    "PROG_FLOW_TEMPLATE",  // 312
    "DEVICE_NAME",  // 313
    "DUMMY_CLOCK_CYCLE",  // 314
    "DEVICE_ID",  // 315
    "DEVICE_IO_VOLTAGE",  // 316
    "DEVICE_DENSITY",  // 317
    "USER_TEMPLATE",  // 318
    "TEMPLATE_NAME",  // 319
    "QSPI_FLASH",  // 320
    "_MAX__",  // 321
};
