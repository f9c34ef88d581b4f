<?php
echo 'x';
