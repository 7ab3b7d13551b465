# install placeholder
