; Morvane's own Master System demo (Z80 assembly for sdcc's sdasz80 /
; sdldz80).
;
; A mode-4 picture: a fixed title bar with the boot count, a brick and star
; playfield that scrolls sideways, split from the bar by the line interrupt,
; and a grass strip further down that a later line interrupt scrolls twice
; as fast. Two ships follow the two pads, and a train of twelve balls waves
; across the middle, so that some lines carry more than eight sprites. A
; tune plays on the three tones with a noise drum. Pad 1: button 1 fires a
; periodic-noise shot, button 2 flashes the background. Pad 2: button 1
; fires a white-noise shot, button 2 turns the scrolling round. The pause
; button stops everything and shows PAUSE. The battery RAM counts the
; boots.
;
; The image is 64 KB on the Sega mapper: code in banks 0-1, the tiles in
; bank 2 (frame 2 at power-on), the tune in bank 3, which frame 2 shows once
; the tiles are loaded.
;
; Build: demo/CMakeLists.txt assembles and links this file, and smsfix
; (demo/sms/smsfix.cpp) turns the linker's Intel HEX into the 64 KB image
; and fills in the header's checksum.

        .module morvane_sms_demo

; ---- ports ----
VDP_DATA   = 0xBE
VDP_CTRL   = 0xBF
PSG        = 0x7F
PAD_A      = 0xDC
PAD_B      = 0xDD

; ---- mapper registers ----
MAP_CTRL   = 0xFFFC
MAP_FRAME2 = 0xFFFF

; ---- work RAM ----
sat_y      = 0xC000         ; 64 sprite Y values (0xD0 ends the list)
sat_xn     = 0xC040         ; 64 pairs of X and tile
p1_x       = 0xC100
p1_y       = 0xC101
p2_x       = 0xC102
p2_y       = 0xC103
pad1       = 0xC104         ; pressed = 1: bit 0 Up, 1 Down, 2 Left, 3 Right,
pad2       = 0xC105         ;   4 button 1, 5 button 2
pad1_old   = 0xC106
pad2_old   = 0xC107
paused     = 0xC108         ; toggled by the pause button (NMI)
frame_flag = 0xC109         ; set by the frame interrupt
frame      = 0xC10A
scroll1    = 0xC10B         ; H scroll of the playfield
scroll2    = 0xC10C         ; H scroll of the grass
split      = 0xC10D         ; line interrupts since the frame interrupt
phase      = 0xC10E
direction  = 0xC10F         ; 1 or 0xFF
flash      = 0xC110         ; frames of background flash left
flash_on   = 0xC111         ; the flash colour is in CRAM
boot_count = 0xC112         ; 2 bytes
note_timer = 0xC114
note_pos   = 0xC115         ; step of the tune (0-31)
melody_att = 0xC116
bass_att   = 0xC117
noise_att  = 0xC118
env_tick   = 0xC119
pause_shown = 0xC11A
tmp        = 0xC11B

; ---- battery RAM (frame 2 with MAP_CTRL bit 3) ----
sram_sig   = 0x8000         ; "MRV1"
sram_boots = 0x8004         ; 16-bit boot count

BALLS      = 12
BALL_Y     = 112

        .area   _DEMO (ABS)

; ---- vectors ----
        .org    0x0000
        di
        im      1
        ld      sp, #0xDFF0
        jp      start

        .org    0x0038
        jp      irq

        ; the pause button
        .org    0x0066
        push    af
        ld      a, (paused)
        xor     #1
        ld      (paused), a
        pop     af
        retn

; ---- start ----
        .org    0x0080
start:
        ; work RAM $C000-$C1FF cleared
        ld      hl, #0xC000
        ld      de, #0xC001
        ld      bc, #0x01FF
        ld      (hl), #0
        ldir

        ; the sound chip silent
        ld      hl, #silence
        ld      b, #4
        ld      c, #PSG
        otir

        ; video registers (display off while the memory is loaded)
        ld      hl, #vdp_init
        ld      b, #vdp_init_end - vdp_init
        ld      c, #VDP_CTRL
        otir

        ; video memory cleared
        xor     a
        out     (VDP_CTRL), a
        ld      a, #0x40
        out     (VDP_CTRL), a
        ld      bc, #0x4000
1$:     xor     a
        out     (VDP_DATA), a
        dec     bc
        ld      a, b
        or      c
        jr      nz, 1$

        ; palettes
        xor     a
        out     (VDP_CTRL), a
        ld      a, #0xC0
        out     (VDP_CTRL), a
        ld      hl, #palette
        ld      b, #32
        ld      c, #VDP_DATA
        otir

        ; the font as tiles 1-27, colour 1 (plane 0 only)
        ld      a, #0x20
        out     (VDP_CTRL), a
        ld      a, #0x40
        out     (VDP_CTRL), a
        ld      hl, #font
        ld      de, #font_end - font
2$:     ld      a, (hl)
        out     (VDP_DATA), a
        xor     a
        out     (VDP_DATA), a
        out     (VDP_DATA), a
        out     (VDP_DATA), a
        inc     hl
        dec     de
        ld      a, d
        or      e
        jr      nz, 2$

        ; playfield tiles 32-36 and sprite tiles 256-258, from bank 2
        ld      hl, #0x0400             ; tile 32
        ld      de, #bg_tiles
        ld      bc, #bg_tiles_end - bg_tiles
        call    vram_copy
        ld      hl, #0x2000             ; tile 256
        ld      de, #sprite_tiles
        ld      bc, #sprite_tiles_end - sprite_tiles
        call    vram_copy

        ; from here on frame 2 shows bank 3: the tune
        ld      a, #3
        ld      (MAP_FRAME2), a

        call    draw_playfield
        call    count_boot
        ld      hl, #title_text
        ld      de, #0x3800 + 2 * (32 + 1)
        call    put_text
        call    show_boots

        ; the game's start values
        ld      hl, #start_values
        ld      de, #p1_x
        ld      bc, #4
        ldir
        ld      a, #1
        ld      (direction), a
        ld      a, #0xD0
        ld      (sat_y + 2 + BALLS), a

        ; display, frame interrupt
        ld      a, #0xE0
        out     (VDP_CTRL), a
        ld      a, #0x81
        out     (VDP_CTRL), a
        ei

; ---- main loop: one pass a frame ----
main:
        ld      a, (frame_flag)
        or      a
        jr      z, main
        xor     a
        ld      (frame_flag), a

        ; video work while the frame is blank
        call    upload_sprites
        call    update_flash
        call    update_pause_text

        call    read_pads
        ld      a, (paused)
        or      a
        jr      nz, 1$
        call    move_ships
        call    move_balls
        call    buttons
        call    scroll
        call    music
        ld      hl, #frame
        inc     (hl)
        jr      main
1$:     ld      hl, #silence
        ld      b, #4
        ld      c, #PSG
        otir
        jr      main

; ---- interrupts ----
; Both the frame and the line interrupt come here; the status read says
; which and acknowledges it.
irq:
        push    af
        in      a, (VDP_CTRL)
        and     #0x80
        jr      z, line_irq
        ; frame: the title bar unscrolled, the splits counted afresh
        xor     a
        ld      (split), a
        out     (VDP_CTRL), a
        ld      a, #0x88
        out     (VDP_CTRL), a
        ld      a, #1
        ld      (frame_flag), a
        pop     af
        ei
        reti
; Every 24 lines: the playfield's scroll, from the seventh on the grass's.
line_irq:
        ld      a, (split)
        inc     a
        ld      (split), a
        cp      #7
        ld      a, (scroll1)
        jr      c, 1$
        ld      a, (scroll2)
1$:     out     (VDP_CTRL), a
        ld      a, #0x88
        out     (VDP_CTRL), a
        pop     af
        ei
        reti

; ---- video helpers ----

; Copies BC bytes from DE to video memory at HL.
vram_copy:
        ld      a, l
        out     (VDP_CTRL), a
        ld      a, h
        or      #0x40
        out     (VDP_CTRL), a
1$:     ld      a, (de)
        out     (VDP_DATA), a
        inc     de
        dec     bc
        ld      a, b
        or      c
        jr      nz, 1$
        ret

; Sets the video write address to DE.
vram_address:
        ld      a, e
        out     (VDP_CTRL), a
        ld      a, d
        or      #0x40
        out     (VDP_CTRL), a
        ret

; Writes the text at HL (ending in 0) to the name table entry at DE.
put_text:
        call    vram_address
1$:     ld      a, (hl)
        or      a
        ret     z
        call    put_char
        inc     hl
        jr      1$

; Writes the tile of character A (0x20-0x5F) as the next name entry.
put_char:
        push    hl
        sub     #0x20
        and     #0x3F
        ld      e, a
        ld      d, #0
        ld      hl, #ascii_tiles
        add     hl, de
        ld      a, (hl)
        out     (VDP_DATA), a
        xor     a
        out     (VDP_DATA), a
        pop     hl
        ret

; Writes A as two hex digits.
put_hex:
        push    af
        rrca
        rrca
        rrca
        rrca
        call    put_digit
        pop     af
put_digit:
        and     #0x0F
        add     a, #0x30
        cp      #0x3A
        jr      c, 1$
        add     a, #7
1$:     jr      put_char

; The playfield: rows 0-2 the bar, 3-17 bricks with a band of stars, 18-20
; a checker band, 21-23 grass.
draw_playfield:
        ld      de, #0x3800
        call    vram_address
        ld      c, #0                   ; row
1$:     ld      b, #32                  ; columns
2$:     ld      a, c
        cp      #3
        ld      a, #36                  ; bar
        jr      c, 3$
        ld      a, c
        cp      #18
        jr      nc, 4$
        ; bricks, stars on rows 7-10 where (row + column) is odd
        cp      #7
        jr      c, 6$
        cp      #11
        jr      nc, 6$
        ld      a, c
        add     a, b
        and     #1
        ld      a, #33                  ; star
        jr      nz, 3$
        ld      a, #0
        jr      3$
6$:     ld      a, #32                  ; brick
        jr      3$
4$:     cp      #21
        ld      a, #35                  ; checker
        jr      c, 3$
        ld      a, #34                  ; grass
3$:     out     (VDP_DATA), a
        xor     a
        out     (VDP_DATA), a
        djnz    2$
        inc     c
        ld      a, c
        cp      #24
        jr      nz, 1$
        ret

; ---- battery RAM: the boot count ----
count_boot:
        ld      a, #0x08                ; battery RAM at $8000-$BFFF
        ld      (MAP_CTRL), a
        ld      hl, #sram_sig
        ld      de, #signature
        ld      b, #4
1$:     ld      a, (de)
        cp      (hl)
        jr      nz, 2$
        inc     hl
        inc     de
        djnz    1$
        jr      3$
2$:     ld      hl, #signature          ; a fresh battery RAM
        ld      de, #sram_sig
        ld      bc, #4
        ldir
        ld      hl, #0
        ld      (sram_boots), hl
3$:     ld      hl, (sram_boots)
        inc     hl
        ld      (sram_boots), hl
        ld      (boot_count), hl
        xor     a                       ; the ROM back in frame 2
        ld      (MAP_CTRL), a
        ret

show_boots:
        ld      de, #0x3800 + 2 * (32 + 25)
        call    vram_address
        ld      a, (boot_count + 1)
        call    put_hex
        ld      a, (boot_count)
        jp      put_hex

; ---- per frame ----

upload_sprites:
        xor     a
        out     (VDP_CTRL), a
        ld      a, #0x3F | 0x40
        out     (VDP_CTRL), a
        ld      hl, #sat_y
        ld      b, #64
        ld      c, #VDP_DATA
        otir
        ld      a, #0x80
        out     (VDP_CTRL), a
        ld      a, #0x3F | 0x40
        out     (VDP_CTRL), a
        ld      b, #128
        otir
        ret

; Background colour 0: white while a flash lasts.
update_flash:
        ld      a, (flash)
        or      a
        jr      z, 1$
        dec     a
        ld      (flash), a
        ld      b, #0x3F
        jr      2$
1$:     ld      a, (flash_on)
        or      a
        ret     z
        ld      b, #0x10
2$:     ld      a, (flash)
        ld      (flash_on), a
        xor     a
        out     (VDP_CTRL), a
        ld      a, #0xC0
        out     (VDP_CTRL), a
        ld      a, b
        out     (VDP_DATA), a
        ret

update_pause_text:
        ld      a, (pause_shown)
        ld      b, a
        ld      a, (paused)
        cp      b
        ret     z
        ld      (pause_shown), a
        ld      hl, #pause_text
        or      a
        jr      nz, 1$
        ld      hl, #blank_text
1$:     ld      de, #0x3800 + 2 * (64 + 13)
        jp      put_text

read_pads:
        ld      a, (pad1)
        ld      (pad1_old), a
        ld      a, (pad2)
        ld      (pad2_old), a
        in      a, (PAD_A)
        cpl
        ld      c, a
        and     #0x3F
        ld      (pad1), a
        ld      a, c
        rlca
        rlca
        and     #0x03                   ; pad 2 Up, Down
        ld      b, a
        in      a, (PAD_B)
        cpl
        and     #0x0F                   ; pad 2 Left, Right, 1, 2
        add     a, a
        add     a, a
        or      b
        ld      (pad2), a
        ret

; Moves the ship at HL (X, Y) by the pad bits in A.
move_ship:
        ld      c, a
        bit     2, c
        jr      z, 1$
        dec     (hl)
1$:     bit     3, c
        jr      z, 2$
        inc     (hl)
2$:     inc     hl
        bit     0, c
        jr      z, 3$
        dec     (hl)
3$:     bit     1, c
        ret     z
        inc     (hl)
        ret

move_ships:
        ld      hl, #p1_x
        ld      a, (pad1)
        call    move_ship
        ld      hl, #p2_x
        ld      a, (pad2)
        call    move_ship
        ; the two ships are sprites 0 and 1
        ld      a, (p1_y)
        ld      (sat_y), a
        ld      a, (p2_y)
        ld      (sat_y + 1), a
        ld      a, (p1_x)
        ld      (sat_xn), a
        xor     a
        ld      (sat_xn + 1), a
        ld      a, (p2_x)
        ld      (sat_xn + 2), a
        ld      a, #1
        ld      (sat_xn + 3), a
        ret

; Twelve balls 18 pixels apart, waving a few lines up and down: most of the
; train's lines hold more than eight sprites.
move_balls:
        ld      hl, #phase
        inc     (hl)
        ld      c, (hl)                 ; phase
        ld      b, #BALLS
        ld      ix, #sat_y + 2
        ld      iy, #sat_xn + 4
        ld      e, c                    ; X of the first ball
1$:     ld      0(iy), e
        ld      1(iy), #2               ; ball tile
        ld      a, c
        and     #0x3F
        push    hl
        ld      hl, #wave
        add     a, l
        ld      l, a
        ld      a, h
        adc     a, #0
        ld      h, a
        ld      a, (hl)
        pop     hl
        add     a, #BALL_Y
        ld      0(ix), a
        ld      a, e
        add     a, #18
        ld      e, a
        inc     c
        inc     c
        inc     ix
        inc     iy
        inc     iy
        djnz    1$
        ret

; New presses of the buttons.
buttons:
        ld      a, (pad1_old)
        cpl
        ld      b, a
        ld      a, (pad1)
        and     b
        ld      c, a
        bit     4, c
        jr      z, 1$
        ld      a, #0xE3                ; periodic noise at tone 2's rate
        out     (PSG), a
        xor     a
        ld      (noise_att), a
1$:     bit     5, c
        jr      z, 2$
        ld      a, #8
        ld      (flash), a
2$:     ld      a, (pad2_old)
        cpl
        ld      b, a
        ld      a, (pad2)
        and     b
        ld      c, a
        bit     4, c
        jr      z, 3$
        ld      a, #0xE6                ; white noise, rate 2
        out     (PSG), a
        xor     a
        ld      (noise_att), a
3$:     bit     5, c
        ret     z
        ld      a, (direction)
        neg
        ld      (direction), a
        ret

scroll:
        ld      a, (direction)
        ld      b, a
        ld      a, (scroll1)
        add     a, b
        ld      (scroll1), a
        ld      a, (scroll2)
        add     a, b
        add     a, b
        ld      (scroll2), a
        ret

; ---- the tune: one step every 8 frames ----
; A step is three bytes in bank 3: melody note, bass note (0 keeps the
; note sounding), drum (1 hits the noise).
music:
        ld      hl, #env_tick
        inc     (hl)
        ld      a, (note_timer)
        or      a
        jr      nz, 5$
        ld      a, #8
        ld      (note_timer), a
        ; the step's three bytes
        ld      a, (note_pos)
        ld      e, a
        add     a, a
        add     a, e
        ld      e, a
        ld      d, #0
        ld      hl, #tune - 0x4000      ; bank 3 seen at $8000
        add     hl, de
        ld      a, (hl)                 ; melody
        or      a
        jr      z, 1$
        push    hl
        ld      c, #0x80                ; tone 0
        call    set_tone
        ld      a, (tmp)                ; a third below on tone 2
        cp      #3
        jr      nc, 6$
        ld      a, #3
6$:     sub     #2
        ld      c, #0xC0
        call    set_tone
        pop     hl
        ld      a, #1
        ld      (melody_att), a
1$:     inc     hl
        ld      a, (hl)                 ; bass
        or      a
        jr      z, 2$
        push    hl
        ld      c, #0xA0                ; tone 1
        call    set_tone
        pop     hl
        ld      a, #4
        ld      (bass_att), a
2$:     inc     hl
        ld      a, (hl)                 ; drum
        or      a
        jr      z, 3$
        ld      a, #0xE5                ; white noise, rate 1
        out     (PSG), a
        ld      a, #2
        ld      (noise_att), a
3$:     ld      a, (note_pos)
        inc     a
        and     #31
        ld      (note_pos), a
5$:     ld      hl, #note_timer
        dec     (hl)
        ; the envelopes fall
        ld      a, (env_tick)
        and     #1
        jr      nz, 7$
        ld      hl, #melody_att
        call    decay
7$:     ld      a, (env_tick)
        and     #7
        jr      nz, 8$
        ld      hl, #bass_att
        call    decay
8$:     ld      hl, #noise_att
        call    decay
        call    decay
        ; attenuations out
        ld      a, (melody_att)
        or      #0x90
        out     (PSG), a
        ld      a, (melody_att)
        add     a, #5
        cp      #16
        jr      c, 9$
        ld      a, #15
9$:     or      #0xD0
        out     (PSG), a
        ld      a, (bass_att)
        or      #0xB0
        out     (PSG), a
        ld      a, (noise_att)
        or      #0xF0
        out     (PSG), a
        ret

; The attenuation at HL one step quieter, at most 15.
decay:
        ld      a, (hl)
        cp      #15
        ret     nc
        inc     (hl)
        ret

; Tone C (0x80 tone 0, 0xA0 tone 1, 0xC0 tone 2) := note A (1-20); the
; note is kept in tmp.
set_tone:
        ld      (tmp), a
        add     a, a
        ld      e, a
        ld      d, #0
        ld      hl, #notes
        add     hl, de
        ld      a, (hl)                 ; period, low byte
        and     #0x0F
        or      c
        out     (PSG), a
        ld      a, (hl)
        inc     hl
        ld      d, (hl)                 ; high byte
        rrca
        rrca
        rrca
        rrca
        and     #0x0F
        ld      e, a
        ld      a, d
        add     a, a
        add     a, a
        add     a, a
        add     a, a
        or      e
        and     #0x3F
        out     (PSG), a
        ret

; ---- data in banks 0-1 ----
vdp_init:
        .db     0x36, 0x80              ; R0: mode 4, line interrupt, left column blank
        .db     0x80, 0x81              ; R1: display off
        .db     0xFF, 0x82              ; R2: name table $3800
        .db     0xFF, 0x83
        .db     0xFF, 0x84
        .db     0xFF, 0x85              ; R5: sprite table $3F00
        .db     0xFF, 0x86              ; R6: sprite tiles from $2000
        .db     0x00, 0x87              ; R7: backdrop colour 16
        .db     0x00, 0x88
        .db     0x00, 0x89
        .db     23, 0x8A                ; R10: a line interrupt every 24 lines
vdp_init_end:

silence:
        .db     0x9F, 0xBF, 0xDF, 0xFF

palette:
        .db     0x10, 0x3F, 0x0F, 0x06, 0x0C, 0x30, 0x2A, 0x39
        .db     0x04, 0x05, 0x3F, 0x15, 0x00, 0x00, 0x00, 0x00
        .db     0x00, 0x3F, 0x0F, 0x03, 0x3F, 0x3C, 0x33, 0x0B
        .db     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00

signature:
        .ascii  "MRV1"

start_values:
        .db     64, 40, 176, 40         ; ship 1 X, Y; ship 2 X, Y

title_text:
        .ascii  "MORVANE SMS DEMO   BOOT:"
        .db     0
pause_text:
        .ascii  "PAUSE"
        .db     0
blank_text:
        .ascii  "     "
        .db     0

; Ball heights, one wave in 64 steps.
wave:
        .db     0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5, 5
        .db     5, 5, 5, 5, 5, 5, 4, 4, 4, 3, 3, 2, 2, 1, 1, 0
        .db     0, -1, -1, -2, -2, -3, -3, -4, -4, -4, -5, -5, -5, -5, -5, -5
        .db     -5, -5, -5, -5, -5, -5, -4, -4, -4, -3, -3, -2, -2, -1, -1, 0

; Tone periods (3579545 / (32 x frequency)): rest, C3-B3, C4-B4, C5-A5.
notes:
        .dw     0
        .dw     855, 762, 679, 641, 571, 508, 453
        .dw     428, 381, 339, 320, 285, 254, 226
        .dw     214, 190, 170, 160, 143, 127


; The font: 1 bit a pixel, expanded to tiles 1-27 at start.
font:
        .db     0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00   ; ' '
        .db     0x7C,0xC6,0xCE,0xD6,0xE6,0xC6,0x7C,0x00   ; '0'
        .db     0x30,0x70,0x30,0x30,0x30,0x30,0xFC,0x00   ; '1'
        .db     0x7C,0xC6,0x06,0x1C,0x70,0xC0,0xFE,0x00   ; '2'
        .db     0x7C,0xC6,0x06,0x3C,0x06,0xC6,0x7C,0x00   ; '3'
        .db     0x1C,0x3C,0x6C,0xCC,0xFE,0x0C,0x0C,0x00   ; '4'
        .db     0xFE,0xC0,0xFC,0x06,0x06,0xC6,0x7C,0x00   ; '5'
        .db     0x3C,0x60,0xC0,0xFC,0xC6,0xC6,0x7C,0x00   ; '6'
        .db     0xFE,0xC6,0x0C,0x18,0x30,0x30,0x30,0x00   ; '7'
        .db     0x7C,0xC6,0xC6,0x7C,0xC6,0xC6,0x7C,0x00   ; '8'
        .db     0x7C,0xC6,0xC6,0x7E,0x06,0x0C,0x78,0x00   ; '9'
        .db     0x38,0x6C,0xC6,0xC6,0xFE,0xC6,0xC6,0x00   ; 'A'
        .db     0xFC,0xC6,0xC6,0xFC,0xC6,0xC6,0xFC,0x00   ; 'B'
        .db     0x7C,0xC6,0xC0,0xC0,0xC0,0xC6,0x7C,0x00   ; 'C'
        .db     0xF8,0xCC,0xC6,0xC6,0xC6,0xCC,0xF8,0x00   ; 'D'
        .db     0xFE,0xC0,0xC0,0xFC,0xC0,0xC0,0xFE,0x00   ; 'E'
        .db     0xFE,0xC0,0xC0,0xFC,0xC0,0xC0,0xC0,0x00   ; 'F'
        .db     0xC6,0xEE,0xFE,0xD6,0xC6,0xC6,0xC6,0x00   ; 'M'
        .db     0xC6,0xE6,0xF6,0xDE,0xCE,0xC6,0xC6,0x00   ; 'N'
        .db     0x7C,0xC6,0xC6,0xC6,0xC6,0xC6,0x7C,0x00   ; 'O'
        .db     0xFC,0xC6,0xC6,0xFC,0xC0,0xC0,0xC0,0x00   ; 'P'
        .db     0xFC,0xC6,0xC6,0xFC,0xD8,0xCC,0xC6,0x00   ; 'R'
        .db     0x7C,0xC6,0xC0,0x7C,0x06,0xC6,0x7C,0x00   ; 'S'
        .db     0xFC,0x30,0x30,0x30,0x30,0x30,0x30,0x00   ; 'T'
        .db     0xC6,0xC6,0xC6,0xC6,0xC6,0xC6,0x7C,0x00   ; 'U'
        .db     0xC6,0xC6,0xC6,0xC6,0x6C,0x38,0x10,0x00   ; 'V'
        .db     0x00,0x30,0x30,0x00,0x30,0x30,0x00,0x00   ; ':'
font_end:
; Tile of each character 0x20-0x5F (1, a space, where the font has none).
ascii_tiles:
        .db     1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1
        .db     2,3,4,5,6,7,8,9,10,11,27,1,1,1,1,1
        .db     1,12,13,14,15,16,17,1,1,1,1,1,1,18,19,20
        .db     21,1,22,23,24,25,26,1,1,1,1,1,1,1,1,1

; ---- header ----
        .org    0x7FF0
        .ascii  "TMR SEGA"
        .db     0x00, 0x00
        .dw     0x0000                  ; checksum (smsfix)
        .db     0x26, 0x70, 0x00        ; product code 7026, version 0
        .db     0x4E                    ; export Master System, 64 KB

; ---- bank 2: tiles (4 bytes a row, planes 0-3) ----
        .org    0x8000
bg_tiles:
; brick
        .db     0xFE,0xFF,0x01,0x00   ; 33333336
        .db     0xFE,0xFF,0x01,0x00   ; 33333336
        .db     0xFE,0xFF,0x01,0x00   ; 33333336
        .db     0x00,0xFF,0xFF,0x00   ; 66666666
        .db     0xEF,0xFF,0x10,0x00   ; 33363333
        .db     0xEF,0xFF,0x10,0x00   ; 33363333
        .db     0xEF,0xFF,0x10,0x00   ; 33363333
        .db     0x00,0xFF,0xFF,0x00   ; 66666666
; star
        .db     0x00,0x00,0x00,0x00   ; 00000000
        .db     0x00,0x00,0x00,0x00   ; 00000000
        .db     0x00,0x10,0x00,0x00   ; 00020000
        .db     0x00,0x38,0x00,0x00   ; 00222000
        .db     0x00,0x10,0x00,0x00   ; 00020000
        .db     0x00,0x00,0x00,0x00   ; 00000000
        .db     0x00,0x00,0x00,0x00   ; 00000000
        .db     0x00,0x00,0x00,0x00   ; 00000000
; grass
        .db     0x00,0x00,0xFF,0x00   ; 44444444
        .db     0x00,0x00,0xBB,0x44   ; 48444844
        .db     0x00,0x00,0x28,0xD7   ; 88484888
        .db     0x00,0x00,0x00,0xFF   ; 88888888
        .db     0x10,0x00,0x00,0xFF   ; 88898888
        .db     0x42,0x00,0x00,0xFF   ; 89888898
        .db     0x00,0x00,0x00,0xFF   ; 88888888
        .db     0x88,0x00,0x00,0xFF   ; 98889888
; checker
        .db     0xFF,0x0F,0xFF,0x00   ; 55557777
        .db     0xFF,0x0F,0xFF,0x00   ; 55557777
        .db     0xFF,0x0F,0xFF,0x00   ; 55557777
        .db     0xFF,0x0F,0xFF,0x00   ; 55557777
        .db     0xFF,0xF0,0xFF,0x00   ; 77775555
        .db     0xFF,0xF0,0xFF,0x00   ; 77775555
        .db     0xFF,0xF0,0xFF,0x00   ; 77775555
        .db     0xFF,0xF0,0xFF,0x00   ; 77775555
; bar
        .db     0x00,0xFF,0x00,0xFF   ; AAAAAAAA
        .db     0xFF,0xFF,0x00,0xFF   ; BBBBBBBB
        .db     0xFF,0xFF,0x00,0xFF   ; BBBBBBBB
        .db     0xFF,0xFF,0x00,0xFF   ; BBBBBBBB
        .db     0xFF,0xFF,0x00,0xFF   ; BBBBBBBB
        .db     0xFF,0xFF,0x00,0xFF   ; BBBBBBBB
        .db     0xFF,0xFF,0x00,0xFF   ; BBBBBBBB
        .db     0x00,0xFF,0x00,0xFF   ; AAAAAAAA
bg_tiles_end:
sprite_tiles:
; ship 1
        .db     0x18,0x00,0x00,0x00   ; 00011000
        .db     0x24,0x18,0x00,0x00   ; 00122100
        .db     0x24,0x18,0x00,0x00   ; 00122100
        .db     0x42,0x3C,0x00,0x00   ; 01222210
        .db     0x81,0x7E,0x00,0x00   ; 12222221
        .db     0x81,0x7E,0x00,0x00   ; 12222221
        .db     0xE7,0x66,0x00,0x00   ; 13300331
        .db     0x42,0x42,0x00,0x00   ; 03000030
; ship 2
        .db     0x00,0x00,0x18,0x00   ; 00044000
        .db     0x18,0x00,0x3C,0x00   ; 00455400
        .db     0x18,0x00,0x3C,0x00   ; 00455400
        .db     0x3C,0x00,0x7E,0x00   ; 04555540
        .db     0x7E,0x00,0xFF,0x00   ; 45555554
        .db     0x7E,0x00,0xFF,0x00   ; 45555554
        .db     0x00,0x66,0xE7,0x00   ; 46600664
        .db     0x00,0x42,0x42,0x00   ; 06000060
; ball
        .db     0x3C,0x3C,0x3C,0x00   ; 00777700
        .db     0x7E,0x66,0x66,0x00   ; 07711770
        .db     0xFF,0xC3,0xC3,0x00   ; 77111177
        .db     0xFF,0xC3,0xC3,0x00   ; 77111177
        .db     0xFF,0xFF,0xFF,0x00   ; 77777777
        .db     0xFF,0xFF,0xFF,0x00   ; 77777777
        .db     0x7E,0x7E,0x7E,0x00   ; 07777770
        .db     0x3C,0x3C,0x3C,0x00   ; 00777700
sprite_tiles_end:

; ---- bank 3: the tune (read at $8000 once frame 2 shows this bank) ----
        .org    0xC000
tune:
        .db     8,1,1,  10,0,0,  12,5,0,  10,0,0
        .db     13,4,1,  12,0,0,  10,5,1,  9,0,0
        .db     8,1,1,  10,0,0,  12,5,0,  15,0,0
        .db     14,5,1,  12,0,0,  9,2,1,  0,0,0
        .db     11,4,1,  13,0,0,  15,4,0,  13,0,0
        .db     12,1,1,  10,0,0,  8,1,1,  10,0,0
        .db     9,2,1,  11,0,0,  14,5,0,  12,0,0
        .db     15,1,1,  12,0,0,  8,1,1,  0,0,0
