// Enumerations of the assembler framework's I/O configuration shift-register settings.
#pragma once

// The input-buffer class of an I/O standard, as the I/O configuration settings encode it
// (0 to 3); the setting classes write the number.
enum ASM_IOCSR_INB_STD_ENUM : int
{
    ASM_IOCSR_INB_STD_MAX = 4
};
