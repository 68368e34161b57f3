# The golden wave traces: the modes, the two seeds of each and the seconds
# of play. The test checks the first seed against its file and the second
# for a different trace; both files are kept.
set(WAVE_GOLDEN_MODES 0 2 3 4)
set(WAVE_GOLDEN_SEEDS 1 20261214)
set(WAVE_GOLDEN_SECONDS 60)
