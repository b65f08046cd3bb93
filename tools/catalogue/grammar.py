"""Ordering-code grammar: derive(code) -> (rule, package name), the rules tried in order."""
import re
KEPT4 = ['JW', 'JZ', 'JA', 'JY', 'HZ', 'ES', 'E2', 'E3', 'S1', 'AA']
DROP4 = ['AB', 'AD', 'BB']
def derive(C):
    # rule 1
    for e in [''] + KEPT4 + DROP4:
        if e and not C.endswith(e):
            continue
        R = C[:len(C) - len(e)] if e else C
        if len(R) >= 5 and R[-5].isdigit() and R[-4] in 'EIAM' and R[-3] in '123' and R[-2] in 'HLMSVX' and R[-1] in 'GP':
            B = R[:-4]
            return ('1', B + e if e in KEPT4 else B)
    for e in ['', 'ES', 'DV', 'AA']:
        if e and not C.endswith(e):
            continue
        R = C[:len(C) - len(e)] if e else C
        if len(R) >= 4 and R[-4].isdigit() and R[-3] in 'ACI' and R[-2] in '678' and R[-1] in 'GP':
            return ('2', R[:-3] + ('ES' if e == 'ES' else ''))
    m = re.fullmatch(r'(.*)([BFGLQRTU])([CIA])(\d{2,3})-(\d{1,2})(X|V|XV|A|DM|EM)?', C)
    if m:
        return ('3', m.group(1) + m.group(2) + m.group(4))
    m = re.fullmatch(r'(.*\d)([CIEAM])(\d)-INTERNAL', C)
    if m:
        return ('4', m.group(1))
    m = re.fullmatch(r'(.*\d)([A-Z])(\d{3})([CI])(\d)A(ES)?', C)
    if m:
        return ('5', m.group(1) + 'A' + m.group(2) + m.group(3) + (m.group(6) or ''))
    m = re.fullmatch(r'(.*\d)A([FQT])(\d{3})([ACI])(\d)', C)
    if m:
        return ('6', m.group(1) + m.group(2) + m.group(3))
    for e in ['ES1', 'ESAA', 'ES', '_BLEKFORM_FPGA_PROTOTYPE']:
        if C.endswith(e):
            r = rule8(C[:-len(e)])
            if r is not None:
                return ('7', r + e)
    r = rule8(C)
    if r is not None:
        return ('8', r)
    m = re.fullmatch(r'(.*)([BFGLPQRTU])([CIA])(\d{1,3})', C)
    if m:
        return ('9', m.group(1) + m.group(2) + m.group(4))
    return ('10', C)
OPTS = ['SC', 'S', '_TD', 'SE', '_6G', 'AA', 'SSC', 'AB', 'CV', 'A', 'AD', 'DV', 'DK', 'TS', 'SD', 'AF', '_MIN', 'AE',
        'SH', 'NAC', 'AC', 'DW', 'GAC', 'NAA', 'T']
SPECIAL = ['C2X', 'CPE', 'AM4', 'BM4', '_MIN', 'CTT0C', 'CTT85C', 'ISGAA1', 'ISGAA2', 'INAA', 'TC']
def rule8(C):
    cands = []
    for t in 'CIAM':
        for s in '123456789':
            for l in ['', 'L']:
                for o in [''] + OPTS:
                    cands.append(t + s + l + o)
    for tt in ['FF', 'II', 'SS', 'TT', 'LL']:
        cands += [tt, tt + 'NAA']
    cands += SPECIAL + list('CIMA')
    best = None
    for g in cands:
        if C.endswith(g) and len(C) > len(g) and C[-len(g) - 1].isdigit():
            if best is None or len(g) > len(best):
                best = g
    return None if best is None else C[:-len(best)]
