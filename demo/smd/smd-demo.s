| Morvane's own Mega Drive demo, written for this project.
|
| Nothing is drawn (the machine shows no picture), so the demo leaves its
| work in work RAM at $FF0000, where the runner's --dump reads it:
|
|   $FF0000 w  vertical interrupts taken (the level-6 handler counts them)
|   $FF0002 b  the same count in BCD (ABCD), wrapping at 99
|   $FF0004 w  passes of the main loop (one per interrupt)
|   $FF0006 b  data port 1 read with TH = 1 (0 = held: 0 1 C B R L D U)
|   $FF0007 b  data port 1 read with TH = 0 (0 = held: 0 0 Start A 0 0 D U)
|   $FF0008 w  the buttons held, 1 = held (U D L R B C A Start)
|   $FF000A w  x, moved by Left and Right
|   $FF000C w  y, moved by Up and Down
|   $FF000E b  passes with A held; $F B; $10 C; $11 Start
|   $FF0012 l  MULU: passes x (x + 3)
|   $FF0016 l  DIVU of that by 7: remainder in the high word, quotient low
|   $FF001A w  sum of the 16 video RAM words read back through the data port
|   $FF001C w  polls of the bus-request bit until the bus was granted
|   $FF001E b  the sound RAM byte written this pass, read back
|   $FF0020 w  the video chip's status word
|   $FF0022 w  checksum of 20 KB of the ROM (the busy part of a pass)
|   $FF0024 l  sum of the registers the handler saved with MOVEM
|
| Each pass waits with STOP for the vertical interrupt, reads pad 1 with TH
| high and low, writes video RAM and colour RAM through the ports and reads
| video RAM back, takes the sound processor's bus to write its RAM, and does
| some MULU/DIVU and a ROM checksum.
|
| Assemble with GNU as for the 68000 (demo/smd/build.sh).

        .equ    RAM,        0xFF0000
        .equ    VINTS,      RAM+0x00
        .equ    BCD,        RAM+0x02
        .equ    PASSES,     RAM+0x04
        .equ    PAD_TH1,    RAM+0x06
        .equ    PAD_TH0,    RAM+0x07
        .equ    HELD,       RAM+0x08
        .equ    XPOS,       RAM+0x0A
        .equ    YPOS,       RAM+0x0C
        .equ    COUNT_A,    RAM+0x0E
        .equ    COUNT_B,    RAM+0x0F
        .equ    COUNT_C,    RAM+0x10
        .equ    COUNT_S,    RAM+0x11
        .equ    PRODUCT,    RAM+0x12
        .equ    QUOTIENT,   RAM+0x16
        .equ    VRAMSUM,    RAM+0x1A
        .equ    BUSPOLLS,   RAM+0x1C
        .equ    SNDBYTE,    RAM+0x1E
        .equ    STATUS,     RAM+0x20
        .equ    ROMSUM,     RAM+0x22
        .equ    SAVEDSUM,   RAM+0x24
        .equ    RAM_END,    RAM+0x40

        .equ    VDP_DATA,   0xC00000
        .equ    VDP_CTRL,   0xC00004
        .equ    PAD1_DATA,  0xA10003
        .equ    PAD1_CTRL,  0xA10009
        .equ    BUSREQ,     0xA11100
        .equ    Z80RESET,   0xA11200
        .equ    SOUNDRAM,   0xA00000

        .text
        .global start
| ---- vectors ----
        .long   0x00FFFE00          | supervisor stack
        .long   start               | reset
        .rept   28
        .long   ignore              | processor exceptions, spurious, levels 1-5
        .endr
        .long   vblank              | level 6: the vertical interrupt
        .long   ignore              | level 7
        .rept   16
        .long   ignore              | TRAP #0-15
        .endr
        .rept   16
        .long   ignore
        .endr

| ---- our title ----
        .org    0x100
        .ascii  "MORVANE DEMO    "
        .ascii  "BY THE MORVANE DEVELOPERS       "

        .org    0x200
start:
        move.w  #0x2700,%sr
        lea     RAM,%a0
        moveq   #(RAM_END-RAM)/4-1,%d0
1:      clr.l   (%a0)+
        dbra    %d0,1b
        move.w  #160,XPOS
        move.w  #112,YPOS

| The video chip: mode registers, the vertical interrupt on (register 1
| bit 5), an increment of 2 (register 15).
        lea     VDP_CTRL,%a1
        lea     vdp_setup(%pc),%a0
        moveq   #vdp_setup_end-vdp_setup-1,%d0
        lsr.w   #1,%d0
2:      move.w  (%a0)+,(%a1)
        dbra    %d0,2b

| A palette of 16 colours into colour RAM, then a tile pattern into video
| RAM from $0000 and zeros from $0020 (video RAM keeps what it held).
        move.l  #0xC0000000,(%a1)
        lea     palette(%pc),%a0
        moveq   #15,%d0
3:      move.w  (%a0)+,VDP_DATA
        dbra    %d0,3b
        move.l  #0x40000000,(%a1)
        moveq   #15,%d0
        move.w  #0x1234,%d1
4:      move.w  %d1,VDP_DATA
        add.w   #0x1111,%d1
        dbra    %d0,4b
        moveq   #15,%d0
5:      move.w  #0,VDP_DATA
        dbra    %d0,5b

| Pad 1: TH is an output.
        move.b  #0x40,PAD1_CTRL
        move.b  #0x40,PAD1_DATA

main:
        stop    #0x2000             | wait for the vertical interrupt
        addq.w  #1,PASSES
        bsr     read_pad
        bsr     move_point
        bsr     video_work
        bsr     sound_work
        bsr     arithmetic
        bsr     rom_checksum
        bra     main

| ---- pad 1, TH high then low ----
read_pad:
        lea     PAD1_DATA,%a0
        move.b  #0x40,(%a0)
        nop
        move.b  (%a0),%d0
        move.b  #0x00,(%a0)
        nop
        move.b  (%a0),%d1
        move.b  #0x40,(%a0)
        move.b  %d0,PAD_TH1
        move.b  %d1,PAD_TH0
        not.b   %d0
        andi.w  #0x3F,%d0           | U D L R B C
        not.b   %d1
        andi.w  #0x30,%d1           | A Start
        lsl.w   #2,%d1
        or.w    %d1,%d0
        move.w  %d0,HELD
        rts

| ---- the point and the button counts ----
move_point:
        move.w  HELD,%d0
        btst    #0,%d0
        beq.s   1f
        subq.w  #1,YPOS
1:      btst    #1,%d0
        beq.s   2f
        addq.w  #1,YPOS
2:      btst    #2,%d0
        beq.s   3f
        subq.w  #1,XPOS
3:      btst    #3,%d0
        beq.s   4f
        addq.w  #1,XPOS
4:      lea     COUNT_A,%a0
        btst    #6,%d0
        beq.s   5f
        addq.b  #1,(%a0)
5:      btst    #4,%d0
        beq.s   6f
        addq.b  #1,1(%a0)
6:      btst    #5,%d0
        beq.s   7f
        addq.b  #1,2(%a0)
7:      btst    #7,%d0
        beq.s   8f
        addq.b  #1,3(%a0)
8:      rts

| ---- video RAM and colour RAM through the ports ----
video_work:
        lea     VDP_CTRL,%a1
        lea     VDP_DATA,%a2
| Colour 1 follows the pass count.
        move.l  #0xC0020000,(%a1)
        move.w  PASSES,%d0
        andi.w  #0x0EEE,%d0
        move.w  %d0,(%a2)
| The pass count into video RAM at $0020 + (passes and $1E), one byte
| written as a byte (both halves of the word).
        move.w  PASSES,%d0
        andi.w  #0x1E,%d0
        addi.w  #0x4020,%d0
        move.w  %d0,(%a1)
        move.w  #0x0000,(%a1)
        move.b  PASSES+1,(%a2)
| Read back the 16 words from $0020.
        move.l  #0x00200000,(%a1)
        moveq   #15,%d1
        moveq   #0,%d2
1:      add.w   (%a2),%d2
        dbra    %d1,1b
        move.w  %d2,VRAMSUM
        move.w  (%a1),STATUS
        rts

| ---- the sound processor's RAM, with its bus taken ----
sound_work:
        move.w  #0x0100,BUSREQ
        move.w  #0x0100,Z80RESET
        moveq   #0,%d0
1:      addq.w  #1,%d0
        btst    #0,BUSREQ
        bne.s   1b
        move.w  %d0,BUSPOLLS
        lea     SOUNDRAM,%a0
        move.w  PASSES,%d1
        move.b  %d1,0x11(%a0)       | odd byte
        move.w  %d1,0x20(%a0)       | a word stores its low byte at $20
        move.b  0x11(%a0),SNDBYTE
        move.w  #0x0000,BUSREQ
        rts

| ---- MULU and DIVU ----
arithmetic:
        move.w  PASSES,%d0
        move.w  %d0,%d1
        addq.w  #3,%d1
        mulu    %d1,%d0
        move.l  %d0,PRODUCT
        divu    #7,%d0
        move.l  %d0,QUOTIENT
        rts

| ---- the busy part: a checksum of 20 KB from the ROM's start (the 8 KB
| image is mirrored); about three quarters of a video frame ----
rom_checksum:
        lea     0,%a0
        move.w  #10239,%d1
        moveq   #0,%d0
        moveq   #0,%d2
1:      move.w  (%a0)+,%d3
        add.w   %d3,%d0
        eor.w   %d0,%d2
        dbra    %d1,1b
        add.w   %d2,%d0
        move.w  %d0,ROMSUM
        rts

| ---- level 6: the vertical interrupt ----
vblank:
        movem.l %d0-%d2/%a0,-(%sp)
        addq.w  #1,VINTS
        move.b  BCD,%d0
        moveq   #1,%d1
        andi.b  #0xEF,%ccr          | X clear for ABCD
        abcd    %d1,%d0
        move.b  %d0,BCD
        lea     4*4(%sp),%a0        | sum of the saved registers
        moveq   #0,%d2
        moveq   #3,%d1
1:      add.l   -(%a0),%d2
        dbra    %d1,1b
        move.l  %d2,SAVEDSUM
        movem.l (%sp)+,%d0-%d2/%a0
        rte

ignore:
        rte

vdp_setup:
        .word   0x8004, 0x8124, 0x8230, 0x8407, 0x8700, 0x8C81, 0x8F02
vdp_setup_end:

palette:
        .word   0x0000, 0x000E, 0x00E0, 0x0E00, 0x00EE, 0x0EE0, 0x0E0E, 0x0EEE
        .word   0x0002, 0x0020, 0x0200, 0x0022, 0x0220, 0x0202, 0x0222, 0x0888

        .org    0x1FFE
        .word   0
