<?php

function first()
{
	$result = $db->query($sql);
	return $result;
}

function second()
{
	$result = $db->query($sql);
	$db->free_result($result);
	return $result;
}
