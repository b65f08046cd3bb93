// Peripheral/core split of one device's bitstream for CvP and split HPS I/O configuration,
// shared by the conversion pipeline.  Not exported.
#ifndef PGMIO_F2P_PIPELINE_INTERNAL_H
#define PGMIO_F2P_PIPELINE_INTERNAL_H

#include <deque>
#include <string>

class PGM_CHAIN_ELEMENT;
class PGMIO_BIT_VECTOR;
class PGMIO_CCF;

// Distributes copies of `frames` (the element's chain deque) into `peripheral` (padding frame
// first, option frames patched) and `core` (lead-in: padding frame or IV segment).  The caller
// owns both deques' frames.  `hps_iocsr`: an HPS IOCSR file is asked for.
void pgmio_split_peripheral_core(PGMIO_CCF& ccf, PGM_CHAIN_ELEMENT* element, const std::deque<PGMIO_BIT_VECTOR*>& frames,
                                 int scheme, bool create_cvp, bool hps_iocsr, std::deque<PGMIO_BIT_VECTOR*>& peripheral,
                                 std::deque<PGMIO_BIT_VECTOR*>& core);

// The core part of page `page` of a remote-update CvP setup, written whole as
// "<output base>_<page user name>_page<page>.core.rbf" beside the output file; frames are
// deleted.  A name leaving the output folder or a failed write posts the file error: false.
bool pgmio_write_core_rbf(const PGMIO_CCF& ccf, unsigned page, std::deque<PGMIO_BIT_VECTOR*>& core);

#endif
