# Empty dependencies file for zyrcam_hwutils.
# This may be replaced when dependencies are built.
