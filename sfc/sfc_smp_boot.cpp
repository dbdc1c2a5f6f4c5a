#include "sfc/sfc_smp_boot.h"

// The boot program. It clears $0000-$00EF, sets SP to $EF, shows $AA $BB on
// ports 0 and 1 and waits for $CC on port 0. Each block then follows: the
// S-CPU puts the destination on ports 2-3 and a command on port 1 and writes
// a kick value to port 0, which the program echoes. Command 0 jumps to the
// destination with A = X = Y = 0, SP = $EF and C clear; any other command
// receives bytes: the S-CPU writes byte n to port 1 and n (mod 256, from 0)
// to port 0 and waits for the echo of n. A port-0 value that is neither the
// expected index nor below it (the last index + 2 or more) starts the next
// block. The last two bytes are the reset vector.
const uint8_t SMPBootROM[64] = {
    0xCD, 0xEF,        // FFC0        mov   x,#$EF
    0xBD,              // FFC2        mov   sp,x
    0xE8, 0x00,        // FFC3        mov   a,#0
    0xC6,              // FFC5 clear: mov   (x),a
    0x1D,              // FFC6        dec   x
    0xD0, 0xFC,        // FFC7        bne   clear
    0xC6,              // FFC9        mov   (x),a          ; $0000 as well
    0x8F, 0xAA, 0xF4,  // FFCA        mov   $F4,#$AA
    0x8F, 0xBB, 0xF5,  // FFCD        mov   $F5,#$BB
    0x78, 0xCC, 0xF4,  // FFD0 ready: cmp   $F4,#$CC
    0xD0, 0xFB,        // FFD3        bne   ready
    0xBA, 0xF6,        // FFD5 block: movw  ya,$F6         ; destination
    0xDA, 0x00,        // FFD7        movw  $00,ya
    0xBA, 0xF4,        // FFD9        movw  ya,$F4         ; A = kick, Y = command
    0xC4, 0xF4,        // FFDB        mov   $F4,a          ; echo the kick
    0xDD,              // FFDD        mov   a,y
    0x5D,              // FFDE        mov   x,a
    0xF0, 0x19,        // FFDF        beq   start          ; command 0: jump
    0x8D, 0x00,        // FFE1        mov   y,#0
    0x7E, 0xF4,        // FFE3 first: cmp   y,$F4          ; the first byte has index 0
    0xD0, 0xFC,        // FFE5        bne   first
    0xE4, 0xF5,        // FFE7 byte:  mov   a,$F5
    0xD7, 0x00,        // FFE9        mov   [$00]+y,a
    0xCB, 0xF4,        // FFEB        mov   $F4,y          ; echo the index
    0xFC,              // FFED        inc   y
    0xD0, 0x02,        // FFEE        bne   next
    0xAB, 0x01,        // FFF0        inc   $01            ; next 256 bytes
    0x7E, 0xF4,        // FFF2 next:  cmp   y,$F4
    0xF0, 0xF1,        // FFF4        beq   byte
    0x10, 0xFA,        // FFF6        bpl   next           ; still the last index
    0x2F, 0xDB,        // FFF8        bra   block          ; a kick: next block
    0x60,              // FFFA start: clrc
    0x1F, 0x00, 0x00,  // FFFB        jmp   [$0000+x]
    0xC0, 0xFF,        // FFFE        reset vector $FFC0
};
