# Empty dependencies file for zyrcam_ulog.
# This may be replaced when dependencies are built.
