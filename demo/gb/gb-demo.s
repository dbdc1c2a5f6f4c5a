; Morvane's own Game Boy demo (SM83 assembly for sdcc's sdasgb / sdldgb).
;
; A tiled background that scrolls diagonally, a window bar with the title at
; the bottom, four bouncing balls and a ship moved with the pad, a tune on
; both square channels with a noise drum. A fires a noise shot and flashes
; the background palette; B switches the window off and on.
;
; Build: demo/CMakeLists.txt assembles and links this file, and gbfix
; (demo/gb/gbfix.cpp) turns the linker's Intel HEX into the 32 KB image,
; checks the logo and fills in the header and global checksums.

        .module morvane_demo

; ---- work RAM ----
oam_buf    = 0xC000         ; 40 sprites, copied to OAM by DMA every frame
ball_x     = 0xC100         ; 4 bytes each
ball_y     = 0xC104
ball_dx    = 0xC108
ball_dy    = 0xC10C
player_x   = 0xC110
player_y   = 0xC111
pad        = 0xC112         ; bits 7-4 Down Up Left Right, 3-0 Start Select B A
pad_old    = 0xC113
flash      = 0xC114
scx        = 0xC115
scy        = 0xC116
bgp        = 0xC117
vbl_flag   = 0xC118
frame      = 0xC119
note_timer = 0xC11A
note_pos   = 0xC11B
ball_i     = 0xC11C
dma_hram   = 0xFF80

        .area   _HEADER (ABS)

; ---- vectors ----
        .org    0x0040
        jp      vblank

; ---- cartridge header ----
        .org    0x0100
        nop
        jp      start
        ; the logo every cartridge carries (checked by gbfix)
        .db     0xCE,0xED,0x66,0x66,0xCC,0x0D,0x00,0x0B,0x03,0x73,0x00,0x83
        .db     0x00,0x0C,0x00,0x0D,0x00,0x08,0x11,0x1F,0x88,0x89,0x00,0x0E
        .db     0xDC,0xCC,0x6E,0xE6,0xDD,0xDD,0xD9,0x99,0xBB,0xBB,0x67,0x63
        .db     0x6E,0x0E,0xEC,0xCC,0xDD,0xDC,0x99,0x9F,0xBB,0xB9,0x33,0x3E
        .ascii  "MORVANE DEMO"          ; $0134: title
        .db     0,0,0,0                 ; rest of the title
        .db     0x30,0x30               ; $0144: new licensee "00"
        .db     0x00                    ; $0146: no Super Game Boy functions
        .db     0x00                    ; $0147: ROM only
        .db     0x00                    ; $0148: 32 KB
        .db     0x00                    ; $0149: no RAM
        .db     0x01                    ; $014A: not Japan
        .db     0x33                    ; $014B: use the new licensee code
        .db     0x00                    ; $014C: version
        .db     0x00                    ; $014D: header checksum (gbfix)
        .db     0x00,0x00               ; $014E: global checksum (gbfix)

; ---- start ----
        .org    0x0150
start:
        di
        ld      sp, #0xE000
1$:     ldh     a, (0x44)               ; wait for V-blank, then the LCD off
        cp      #144
        jr      c, 1$
        xor     a
        ldh     (0x40), a

        ld      hl, #0xC000             ; clear $C000-$C1FF
        ld      bc, #0x0200
2$:     xor     a
        ld      (hl+), a
        dec     bc
        ld      a, b
        or      c
        jr      nz, 2$

        ld      hl, #0x8000             ; tiles
        ld      de, #tiles
        ld      bc, #tiles_end - tiles
        call    copy

        ld      hl, #dma_hram           ; the OAM DMA routine into high RAM
        ld      de, #dma_routine
        ld      bc, #dma_routine_end - dma_routine
        call    copy

        ld      hl, #ball_x             ; balls
        ld      de, #ball_init
        ld      bc, #16
        call    copy

        ; background map $9800: diagonal bands of tiles 1-4
        ld      hl, #0x9800
        ld      c, #0                   ; row
3$:     ld      b, #0                   ; column
4$:     ld      a, b
        add     a, c
        srl     a
        srl     a
        and     #3
        inc     a
        ld      (hl+), a
        inc     b
        ld      a, b
        cp      #32
        jr      nz, 4$
        inc     c
        ld      a, c
        cp      #32
        jr      nz, 3$

        ; window map $9C00: row 0 the title, row 1 a checker strip
        ld      hl, #0x9C00
        ld      de, #title_row
        ld      bc, #20
        call    copy
        ld      hl, #0x9C20
        ld      b, #20
5$:     ld      a, #4
        ld      (hl+), a
        dec     b
        jr      nz, 5$

        ld      a, #80
        ld      (player_x), a
        ld      a, #110
        ld      (player_y), a
        ld      a, #0xE4
        ld      (bgp), a
        ldh     (0x47), a               ; BGP
        ldh     (0x48), a               ; OBP0
        ld      a, #0x1E
        ldh     (0x49), a               ; OBP1
        ld      a, #128
        ldh     (0x4A), a               ; WY
        ld      a, #7
        ldh     (0x4B), a               ; WX
        xor     a
        ldh     (0x42), a
        ldh     (0x43), a
        call    dma_hram                ; empty OAM

        ld      a, #0x80                ; sound on, full volume, all channels both sides
        ldh     (0x26), a
        ld      a, #0x77
        ldh     (0x24), a
        ld      a, #0xFF
        ldh     (0x25), a

        ld      a, #0xF3                ; LCD on: window $9C00, tiles $8000, sprites
        ldh     (0x40), a
        ld      a, #0x01                ; V-blank interrupt
        ldh     (0xFF), a
        xor     a
        ldh     (0x0F), a
        ei

main:
        halt
        nop
        ld      a, (vbl_flag)
        or      a
        jr      z, main
        xor     a
        ld      (vbl_flag), a
        ld      hl, #frame
        inc     (hl)
        call    read_pad
        call    move_player
        call    move_balls
        call    music
        ; scroll: right every frame, down every other frame
        ld      hl, #scx
        inc     (hl)
        ld      a, (frame)
        and     #1
        jr      nz, 1$
        ld      hl, #scy
        inc     (hl)
1$:     ; palette flash after a shot
        ld      a, (flash)
        or      a
        ld      b, #0xE4
        jr      z, 2$
        dec     a
        ld      (flash), a
        ld      b, #0x1B
2$:     ld      a, b
        ld      (bgp), a
        jr      main

; ---- V-blank: sprites to OAM, scroll and palette ----
vblank:
        push    af
        call    dma_hram
        ld      a, (scx)
        ldh     (0x43), a
        ld      a, (scy)
        ldh     (0x42), a
        ld      a, (bgp)
        ldh     (0x47), a
        ld      a, #1
        ld      (vbl_flag), a
        pop     af
        reti

; copied to $FF80: the processor waits in high RAM while DMA runs
dma_routine:
        ld      a, #0xC0
        ldh     (0x46), a
        ld      a, #40
1$:     dec     a
        jr      nz, 1$
        ret
dma_routine_end:

; copy bc bytes from de to hl
copy:
        ld      a, (de)
        ld      (hl+), a
        inc     de
        dec     bc
        ld      a, b
        or      c
        jr      nz, copy
        ret

; ---- pad ----
read_pad:
        ld      a, #0x20                ; direction keys
        ldh     (0x00), a
        ldh     a, (0x00)
        ldh     a, (0x00)
        cpl
        and     #0x0F
        swap    a
        ld      b, a
        ld      a, #0x10                ; buttons
        ldh     (0x00), a
        ldh     a, (0x00)
        ldh     a, (0x00)
        ldh     a, (0x00)
        cpl
        and     #0x0F
        or      b
        ld      (pad), a
        ld      a, #0x30
        ldh     (0x00), a
        ret

; ---- the ship ----
move_player:
        ld      a, (pad)
        ld      b, a
        ld      hl, #player_x
        bit     4, b                    ; Right
        jr      z, 1$
        inc     (hl)
1$:     bit     5, b                    ; Left
        jr      z, 2$
        dec     (hl)
2$:     inc     hl
        bit     6, b                    ; Up
        jr      z, 3$
        dec     (hl)
3$:     bit     7, b                    ; Down
        jr      z, 4$
        inc     (hl)
4$:     ld      a, (player_y)
        ld      (oam_buf + 0), a
        ld      a, (player_x)
        ld      (oam_buf + 1), a
        ld      a, #7
        ld      (oam_buf + 2), a
        xor     a
        ld      (oam_buf + 3), a
        ; keys pressed since the last frame
        ld      a, (pad_old)
        cpl
        and     b
        ld      c, a
        ld      a, b
        ld      (pad_old), a
        bit     0, c                    ; A: noise shot and a flash
        jr      z, 5$
        ld      a, #0xF2
        ldh     (0x21), a               ; NR42
        ld      a, #0x2B
        ldh     (0x22), a               ; NR43: 7-bit register
        ld      a, #0x80
        ldh     (0x23), a               ; NR44: trigger
        ld      a, #12
        ld      (flash), a
5$:     bit     1, c                    ; B: window off / on
        ret     z
        ldh     a, (0x40)
        xor     #0x20
        ldh     (0x40), a
        ret

; ---- the balls ----
; in: hl -> position, de -> velocity, b = lowest, c = highest + 1
bounce:
        ld      a, (de)
        add     a, (hl)
        cp      b
        jr      c, 1$
        cp      c
        jr      nc, 1$
        ld      (hl), a
        ret
1$:     ld      a, (de)
        cpl
        inc     a
        ld      (de), a
        ret

move_balls:
        xor     a
        ld      (ball_i), a
1$:     ld      a, (ball_i)             ; x
        ld      l, a
        ld      h, #0xC1
        add     a, #8
        ld      e, a
        ld      d, h
        ld      bc, #0x08A1             ; 8 .. 160
        call    bounce
        ld      a, (ball_i)             ; y
        add     a, #4
        ld      l, a
        ld      h, #0xC1
        add     a, #8
        ld      e, a
        ld      d, h
        ld      bc, #0x1099             ; 16 .. 152
        call    bounce
        ld      a, (ball_i)             ; OAM entry 1 + i
        add     a, a
        add     a, a
        add     a, #4
        ld      l, a
        ld      h, #0xC0
        ld      d, #0xC1
        ld      a, (ball_i)
        add     a, #4
        ld      e, a
        ld      a, (de)                 ; y
        ld      (hl+), a
        ld      a, (ball_i)
        ld      e, a
        ld      a, (de)                 ; x
        ld      (hl+), a
        ld      a, #6
        ld      (hl+), a
        ld      a, (ball_i)
        and     #1
        swap    a                       ; odd balls: palette 1
        ld      (hl), a
        ld      a, (ball_i)
        inc     a
        ld      (ball_i), a
        cp      #4
        jr      nz, 1$
        ret

; ---- the tune: a step every 8 frames ----
music:
        ld      a, (note_timer)
        or      a
        jr      z, 1$
        dec     a
        ld      (note_timer), a
        ret
1$:     ld      a, #7
        ld      (note_timer), a
        ld      a, (note_pos)
        ld      c, a
        inc     a
        and     #31
        ld      (note_pos), a
        ld      hl, #melody             ; square 1
        ld      b, #0
        add     hl, bc
        ld      a, (hl)
        or      a
        jr      z, 2$
        call    freq_of
        ld      a, #0x80
        ldh     (0x11), a
        ld      a, #0xA3
        ldh     (0x12), a
        ld      a, e
        ldh     (0x13), a
        ld      a, d
        or      #0x80
        ldh     (0x14), a
2$:     ld      a, c                    ; square 2: the bass
        and     #15
        ld      e, a
        ld      d, #0
        ld      hl, #bass
        add     hl, de
        ld      a, (hl)
        or      a
        jr      z, 3$
        call    freq_of
        ld      a, #0x40
        ldh     (0x16), a
        ld      a, #0x84
        ldh     (0x17), a
        ld      a, e
        ldh     (0x18), a
        ld      a, d
        or      #0x80
        ldh     (0x19), a
3$:     ld      a, c                    ; noise: a drum on even steps
        and     #1
        ret     nz
        ld      a, c
        and     #2
        ld      a, #0x64                ; kick
        jr      z, 4$
        ld      a, #0x10                ; hat
4$:     ldh     (0x22), a
        ld      a, #0x91
        ldh     (0x21), a
        ld      a, #0x80
        ldh     (0x23), a
        ret

; a = note 1-15 -> de = frequency register value
freq_of:
        add     a, a
        ld      e, a
        ld      d, #0
        ld      hl, #freqs - 2
        add     hl, de
        ld      a, (hl+)
        ld      e, a
        ld      d, (hl)
        ret

; ---- data ----
;              C4    D4    E4    F4    G4    A4    B4    C5
freqs:  .dw    1547, 1602, 1650, 1673, 1714, 1750, 1783, 1797
;              D5    E5    G5    C3    G2    A2    F2
        .dw    1825, 1849, 1881, 1046,  711,  856,  547

melody: .db    1,3,5,8, 5,3,1,0, 2,4,6,9, 6,4,2,0
        .db    3,5,7,10, 7,5,3,0, 8,7,6,5, 4,3,2,1
bass:   .db    12,0,12,0, 13,0,13,0, 14,0,14,0, 15,0,13,0

ball_init:
        .db    20, 60, 100, 140         ; x
        .db    30, 80, 50, 120          ; y
        .db    1, 0xFF, 2, 0xFE         ; dx
        .db    1, 2, 0xFF, 0xFE         ; dy

; window row 0: "    MORVANE GB      " (tile 5 is the bar's blank)
title_row:
        .db    5,5,5,5, 8,9,10,11,12,13,14, 5, 15,16, 5,5,5,5,5,5

tiles:
        ; 0: blank
        .db    0,0, 0,0, 0,0, 0,0, 0,0, 0,0, 0,0, 0,0
        ; 1: bricks (colour 1, mortar colour 2)
        .db    0x00,0xFF, 0xEF,0x10, 0xEF,0x10, 0xEF,0x10
        .db    0x00,0xFF, 0xFE,0x01, 0xFE,0x01, 0xFE,0x01
        ; 2: dots
        .db    0,0, 0x44,0x44, 0,0, 0,0, 0,0, 0x11,0x11, 0,0, 0,0
        ; 3: waves
        .db    0x18,0x00, 0x24,0x18, 0x42,0x24, 0x81,0x42
        .db    0x00,0x81, 0x00,0x00, 0x00,0x00, 0x00,0x00
        ; 4: checker
        .db    0xAA,0x00, 0x55,0x00, 0xAA,0x00, 0x55,0x00
        .db    0xAA,0x00, 0x55,0x00, 0xAA,0x00, 0x55,0x00
        ; 5: solid colour 1 (the window bar)
        .db    0xFF,0, 0xFF,0, 0xFF,0, 0xFF,0, 0xFF,0, 0xFF,0, 0xFF,0, 0xFF,0
        ; 6: ball
        .db    0x3C,0x3C, 0x7E,0x42, 0xFF,0x81, 0xFF,0x81
        .db    0xFF,0x81, 0xFF,0x81, 0x7E,0x42, 0x3C,0x3C
        ; 7: ship
        .db    0x18,0x00, 0x18,0x18, 0x3C,0x18, 0x3C,0x3C
        .db    0x7E,0x3C, 0x7E,0x7E, 0xFF,0x66, 0x99,0x00
        ; 8-16: M O R V A N E G B in colour 3 on colour 1
        .db    0xFF,0xC6, 0xFF,0xEE, 0xFF,0xFE, 0xFF,0xD6, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0x00
        .db    0xFF,0x7C, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0x7C, 0xFF,0x00
        .db    0xFF,0xFC, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0xFC, 0xFF,0xD8, 0xFF,0xCC, 0xFF,0xC6, 0xFF,0x00
        .db    0xFF,0xC6, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0x6C, 0xFF,0x38, 0xFF,0x10, 0xFF,0x00
        .db    0xFF,0x38, 0xFF,0x6C, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0xFE, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0x00
        .db    0xFF,0xC6, 0xFF,0xE6, 0xFF,0xF6, 0xFF,0xDE, 0xFF,0xCE, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0x00
        .db    0xFF,0xFE, 0xFF,0xC0, 0xFF,0xC0, 0xFF,0xFC, 0xFF,0xC0, 0xFF,0xC0, 0xFF,0xFE, 0xFF,0x00
        .db    0xFF,0x7C, 0xFF,0xC6, 0xFF,0xC0, 0xFF,0xCE, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0x7C, 0xFF,0x00
        .db    0xFF,0xFC, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0xFC, 0xFF,0xC6, 0xFF,0xC6, 0xFF,0xFC, 0xFF,0x00
tiles_end:
