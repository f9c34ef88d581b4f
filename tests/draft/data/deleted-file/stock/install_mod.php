<?php
echo 'install';
